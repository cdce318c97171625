#pragma once

#include "BrindleDlg.h"
#include "Prompt.h"
#include "Seams.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <ostream>

// Readable failure output for the texts the tests compare.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace brindle::test {

// A dialog on scripted boxes, a set clock and shortened waits. The target
// field points at loopback before any command button is pressed.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { dlg = std::make_unique<CBrindleDlg>(services()); }
    // The seams of this test; the window's remembered geometry goes to the
    // test's own settings file.
    DialogServices services()
    {
        DialogServices s;
        s.prompt = &prompt;
        s.clock = &clock;
        s.pacer = &pacer;
        s.settings = &settings;
        return s;
    }
    void TearDown() override { dlg.reset(); }

    template <typename W = QWidget> W* control(int id) const
    {
        auto* w = dlg->findChild<W*>(QStringLiteral("IDC_%1").arg(id));
        EXPECT_NE(w, nullptr) << "IDC_" << id;
        return w;
    }
    QString text(int id) const { return control<QLineEdit>(id)->text(); }
    void setText(int id, const QString& t) const { control<QLineEdit>(id)->setText(t); }
    void click(int id) const { control<QAbstractButton>(id)->click(); }
    void target(const QString& ip = QStringLiteral("127.0.0.1")) const { setText(1001, ip); }

    QTemporaryDir settingsDir;
    QSettings settings { settingsDir.filePath(QStringLiteral("brindle.ini")), QSettings::IniFormat };
    ScriptedPrompt prompt;
    ManualClock clock { QDateTime(QDate(2026, 12, 27), QTime(20, 22, 12)) };
    TestPacer pacer { 5, 20 };
    std::unique_ptr<CBrindleDlg> dlg;
};

} // namespace brindle::test
