#include "cards/ui/ReadBackRun.h"
#include "cards/ui/TfrmCardCompare.h"

#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace desk {
namespace {

using testkit::TestDesk;

QString card(quint32 value)
{
    return CardNumber::parse(QString::number(value))->text();
}

class ReadBackWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(3, 2, 1));
    }
    void addRow(quint32 value, bool delFlag, bool downloadFlag)
    {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                               "DownloadFlag) values (:c, 3, 2, :d, :f)"),
            { { QStringLiteral("c"), card(value) }, { QStringLiteral("d"), delFlag ? 1 : 0 },
                { QStringLiteral("f"), downloadFlag ? 1 : 0 } }));
    }
    void addHolder(quint32 value, const QString& name)
    {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) "
                                               "values (3, 2, 301, :c, :n)"),
            { { QStringLiteral("c"), card(value) }, { QStringLiteral("n"), name } }));
    }
    QStringList authorised()
    {
        const SqlRows rows = m_desk.db().Query(QStringLiteral("select CardID from CardidNDoor where DongHao = 3 and "
                                                              "DanYuanHao = 2 and DelFlag = false order by CardID"));
        QStringList out;
        for (qsizetype i = 0; i < rows.size(); ++i)
            out << rows.value(i, QStringLiteral("CardID")).toString();
        return out;
    }
    // Presses the progress window's stop button as soon as the window shows.
    void pressStopWhenShown()
    {
        QTimer::singleShot(0, qApp, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("TfrmReadBack") || !w->isVisible())
                    continue;
                testkit::saveWindowShot(*w, QStringLiteral("read-back"));
                w->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
            }
        });
    }

    TestDesk m_desk { { .doorsim = true } };
};

struct RunCase {
    const char* name;
    int building;
    QSet<quint32> host;
    std::function<void(sim::HostFaults&)> faults;
    bool clearExisting;
    QString firstLine; // of the last box shown
    bool warning;
    QStringList authorisedAfter; // the station had 0000000500 authorised
};
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class RunReadBackCase : public ReadBackWindow, public ::testing::WithParamInterface<RunCase> { };

TEST_P(RunReadBackCase, ShowsTheOutcomeAndKeepsTheUnitRightOnEveryEnd)
{
    const RunCase& c = GetParam();
    m_desk.host(3, 2)->cards = c.host;
    if (c.faults)
        c.faults(m_desk.host(3, 2)->faults);
    addRow(500, false, true);
    const ReadBackOutcome outcome = RunReadBack(m_desk.context(), c.building, 2, c.clearExisting, nullptr);
    ASSERT_FALSE(m_desk.prompt().shown().isEmpty());
    const PromptRequest last = m_desk.prompt().shown().last();
    EXPECT_EQ(last.text.section(QLatin1Char('\n'), 0, 0), c.firstLine) << last.text.toStdString();
    EXPECT_EQ(last.icon == PromptIcon::Warning, c.warning);
    EXPECT_EQ(authorised(), c.authorisedAfter);
    EXPECT_FALSE(m_desk.work().busy());
    if (c.building != 3) {
        EXPECT_FALSE(outcome.ran);
        EXPECT_EQ(m_desk.host(3, 2)->framesTaken, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, RunReadBackCase,
    ::testing::Values(RunCase { "CompleteWithClear", 3, { 100, 200 }, {}, true, QStringLiteral("下载完成"), false,
                          { card(100), card(200) } },
        RunCase { "CompleteWithoutClearKeepsTheRest", 3, { 100 }, {}, false, QStringLiteral("下载完成"), false,
            { card(100), card(500) } },
        RunCase { "UnansweredIndexKeepsEverything", 3, { 100, 200 }, [](sim::HostFaults& f) { f.silentIndex = 1; },
            true,
            QStringLiteral("终端没有回答第 2 条卡记录（记录号 1，已询问 3 次），上传终止：终端报告 2 张卡，已读取 1 "
                           "张，已保留"),
            true, { card(100), card(500) } },
        RunCase { "SilentHost", 3, { 100 }, [](sim::HostFaults& f) { f.silent = true; }, true,
            QStringLiteral("未能取得终端的卡数量，操作终止"), true, { card(500) } },
        RunCase { "BuildingAbove99SendsNothing", 100, { 100 }, {}, true,
            QStringLiteral("操作提示：请输入正确的栋号和单元号"), true, { card(500) } }),
    [](const auto& info) { return std::string(info.param.name); });

struct AskCase {
    const char* name;
    int silentIndex; // -1: the whole table is read
    PromptAnswer answer;
    bool asked;
    QStringList authorisedAfter;
};
void PrintTo(const AskCase& c, std::ostream* os)
{
    *os << c.name;
}
class AskToClear : public ReadBackWindow, public ::testing::WithParamInterface<AskCase> { };

TEST_P(AskToClear, AsksOnlyOnceTheWholeTableIsRead)
{
    const AskCase& c = GetParam();
    m_desk.host(3, 2)->cards = { 100, 200 };
    m_desk.host(3, 2)->faults.silentIndex = c.silentIndex;
    addRow(500, false, true);
    m_desk.prompt().setNextAnswer(c.answer);
    const ReadBackOutcome outcome = RunReadBack(m_desk.context(), 3, 2, nullptr);
    const bool asked
        = !m_desk.prompt().shown().isEmpty() && m_desk.prompt().shown().first().text.startsWith(kClearExistingQuestion);
    EXPECT_EQ(asked, c.asked);
    if (asked) {
        EXPECT_EQ(m_desk.prompt().shown().first().buttons, PromptButtons::YesNo);
    }
    EXPECT_EQ(authorised(), c.authorisedAfter);
    EXPECT_EQ(outcome.applied.cleared, c.asked && c.answer == PromptAnswer::Yes);
}

INSTANTIATE_TEST_SUITE_P(Question, AskToClear,
    ::testing::Values(AskCase { "Yes", -1, PromptAnswer::Yes, true, { card(100), card(200) } },
        AskCase { "No", -1, PromptAnswer::No, true, { card(100), card(200), card(500) } },
        AskCase { "IncompleteIsNotAsked", 1, PromptAnswer::Yes, false, { card(100), card(500) } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadBackWindow, StopAsksFirstAndAStoppedReadClearsNothing)
{
    m_desk.host(3, 2)->cards = { 100, 200, 300 };
    addRow(500, false, true);
    for (const PromptAnswer answer : { PromptAnswer::No, PromptAnswer::Yes }) {
        m_desk.prompt().clear();
        m_desk.prompt().setNextAnswer(answer);
        pressStopWhenShown();
        const ReadBackOutcome outcome = RunReadBack(m_desk.context(), 3, 2, false, nullptr);
        ASSERT_GE(m_desk.prompt().texts().size(), 2);
        EXPECT_EQ(m_desk.prompt().texts().first(), QStringLiteral("真的终止下载操作吗?"));
        EXPECT_EQ(outcome.read.end, answer == PromptAnswer::Yes ? ReadBackEnd::Stopped : ReadBackEnd::Complete);
    }
    // The second run stopped: 500 is still authorised although the host lacks it.
    EXPECT_EQ(authorised(), (QStringList { card(100), card(200), card(300), card(500) }));
}

TEST_F(ReadBackWindow, ComparisonDialogReadsTheHostAndListsBothSides)
{
    m_desk.host(3, 2)->cards = { 100, 200, 4242, 300 };
    addRow(100, false, true);
    addRow(300, true, true);
    addRow(500, false, true);
    addRow(600, false, false);
    addHolder(100, QStringLiteral("张三"));
    addHolder(300, QStringLiteral("李四"));
    addHolder(500, QStringLiteral("王五"));
    addHolder(600, QStringLiteral("赵六"));

    TfrmCardCompare dialog(m_desk.context(), 3, 2);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("btnRead"))->click();
    const auto* stationOnly = dialog.findChild<QTableWidget*>(QStringLiteral("grdStationOnly"));
    const auto* hostOnly = dialog.findChild<QTableWidget*>(QStringLiteral("grdHostOnly"));
    ASSERT_EQ(stationOnly->rowCount(), 2);
    EXPECT_EQ(stationOnly->item(0, 0)->text(), card(500));
    EXPECT_EQ(stationOnly->item(0, 1)->text(), QStringLiteral("王五"));
    EXPECT_EQ(stationOnly->item(1, 2)->text(), QStringLiteral("尚未下传到终端"));
    ASSERT_EQ(hostOnly->rowCount(), 3);
    EXPECT_EQ(hostOnly->item(0, 0)->text(), card(200));
    EXPECT_EQ(hostOnly->item(1, 1)->text(), QStringLiteral("李四"));
    EXPECT_EQ(hostOnly->item(2, 0)->text(), card(4242));
    EXPECT_TRUE(
        dialog.findChild<QLabel*>(QStringLiteral("lblSummary"))->text().contains(QStringLiteral("双方一致 1 张")));
    // Comparing stores nothing.
    EXPECT_EQ(authorised(), (QStringList { card(100), card(500), card(600) }));
    testkit::saveWindowShot(dialog, QStringLiteral("card-compare"));
}

} // namespace
} // namespace desk
