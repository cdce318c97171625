#pragma once

#include <QLabel>

namespace desk {

// A coloured status pane of the main window's status bar; a double click is
// an operator's command.
class StatusPane final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPane)

public:
    explicit StatusPane(const QString& objectName, QWidget* parent = nullptr);
    // Background and text colours, e.g. green with lime text.
    void setColours(const QColor& background, const QColor& text);
    QColor background() const { return m_background; }
    QColor textColour() const { return m_text; }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor m_background;
    QColor m_text;
};

} // namespace desk
