#pragma once

#include <QComboBox>

namespace brindle {

// An editable combo box that assistive technology announces by its label.
// Qt's own accessible combo on Linux gives its current text as its name, so
// a screen reader read "1200" for the baud-rate box instead of "485波特率:".
class LabelledCombo final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabelledCombo)

public:
    explicit LabelledCombo(QWidget* parent = nullptr);
};

} // namespace brindle
