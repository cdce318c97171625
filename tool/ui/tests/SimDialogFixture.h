#pragma once

#include "DialogFixture.h"

#include "sim/SimEstate.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

namespace brindle::test {

// A well-behaved converter on 127.0.0.1 with quick stage reports.
inline ConverterSetup QuickConverter()
{
    ConverterSetup s;
    s.finishDelayMs = 5;
    s.stageDelayMs = 5;
    return s;
}

// The dialog with simulated converters on a thread of their own, so that the
// dialog's blocking exchanges get their answers.
class SimDialogTest : public DialogTest {
protected:
    void startSim(const QList<ConverterSetup>& setups)
    {
        QString error;
        ASSERT_TRUE(sim.add(setups, &error)) << error.toStdString();
    }
    SimConverter& converter(int i = 0) { return *sim.estate().converters().at(i); }
    // The log pane's lines without their numbers and stamps.
    QStringList logMessages() const
    {
        QStringList out;
        for (const QString& line : dlg->logBook().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype dot = line.indexOf(QStringLiteral(". "));
            const qsizetype stamp = line.lastIndexOf(QStringLiteral("   "));
            out << line.mid(dot + 2, stamp - dot - 2);
        }
        return out;
    }
    void check(int id, bool on) const { control<QCheckBox>(id)->setChecked(on); }
    static bool waitFor(const std::function<bool()>& done, int ms = 10000) { return QTest::qWaitFor(done, ms); }

    SimThread sim;
};

} // namespace brindle::test
