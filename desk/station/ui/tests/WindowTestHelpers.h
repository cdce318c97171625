#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace desk::test {

template <typename T> T* childOf(const QWidget& window, const char* name)
{
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Catches the next modal window that opens above the one modal now (if
// any): runs `inside` on it, keeps its caption and closes it. Stops when it
// goes out of scope, so a click that opened nothing leaves no catcher behind
// to close a window opened later.
class NextModal final {
public:
    explicit NextModal(std::function<void(QWidget&)> inside = {})
        : m_below(QApplication::activeModalWidget())
        , m_inside(std::move(inside))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_below)
                return;
            m_timer.stop();
            m_caption = modal->windowTitle();
            if (m_inside)
                m_inside(*modal);
            if (modal == QApplication::activeModalWidget() || modal->isVisible())
                modal->close();
        });
        m_timer.start();
    }
    NextModal(const NextModal&) = delete;
    NextModal& operator=(const NextModal&) = delete;

    // Empty while none opened.
    const QString& caption() const { return m_caption; }

private:
    QWidget* m_below;
    std::function<void(QWidget&)> m_inside;
    QTimer m_timer;
    QString m_caption;
};

} // namespace desk::test
