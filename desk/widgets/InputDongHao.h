#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace desk {

// The small unit dialog "请输入目标单元号": building and unit as typed. The
// caller sets the caption and the presets; "确定" gives the two texts as
// they are, "取消" nothing, whatever was typed.
class TFormInputDongHao final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormInputDongHao)

public:
    static inline const QString kDefaultCaption = QStringLiteral("复制卡号");

    struct Answer {
        QString building;
        QString unit;
    };

    explicit TFormInputDongHao(QWidget* parent = nullptr);

    void setPresets(const QString& building, const QString& unit);
    Answer answer() const;

    // Shows the dialog modally; nothing when it is cancelled.
    static std::optional<Answer> ask(
        QWidget* parent, const QString& caption, const QString& building, const QString& unit);

private:
    QLineEdit* m_building = nullptr;
    QLineEdit* m_unit = nullptr;
};

} // namespace desk
