/*
 * Drives the card panel's export and chart buttons over a seeded database and compares what comes
 * out with counts taken straight from that database. The fixture seeds two weeks of swipes, opens
 * the panel and sets its period to those weeks, so a test only has to click. File choices and
 * messages go through the desk's prompt object, where a test sets the next file name beforehand
 * and reads the texts afterwards. Modal windows block the click that opens them, so a timer queued
 * before the click handles them. The last test builds the chart window directly from hand-made
 * counts.
 */
#include "readers/SwipeExport.h"
#include "readers/SwipeStats.h"
#include "readers/ui/FrmCard1.h"
#include "readers/ui/TFormSwipeChart.h"

#include "data/DataModule.h"
#include "shell/Gbk.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStackedBarSeries>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace desk {
namespace {

// The sample estate of the chart: two weeks of December at eight door hosts,
// mostly registered cards, a few unknown and expired ones turned away.
void seedFortnight(testkit::TestDesk& desk)
{
    // One transaction holds all the inserts. The loops add 14 × 120 rows, 48 more on each of the
    // 10 weekdays and 8 × 15 from day % 3, which makes 2280.
    ASSERT_TRUE(desk.db().beginTransaction());
    int card = 0;
    for (int day = 1; day <= 14; ++day) {
        for (int host = 0; host < 8; ++host) {
            const int building = 1 + host / 2;
            const int unit = 1 + host % 2;
            // Busier on weekdays and at the first buildings.
            const int swipes = 6 + (8 - host) * 2 + (QDate(2026, 12, day).dayOfWeek() < 6 ? 6 : 0) + day % 3;
            // Host 0 on day 1, a Tuesday, gets 6 + 16 + 6 + 1 = 29 swipes. The fewest is 8, at
            // host 7 on a weekend day divisible by 3.
            for (int i = 0; i < swipes; ++i) {
                ++card;
                // Even the smallest group of 8 holds all four texts: i = 1 gives 有效卡, 5 gives 无效卡,
                // 7 gives 过期卡 and the rest 注册卡. The chart test relies on all four being present.
                const char16_t* opt = i % 17 == 5 ? u"无效卡"
                    : i % 23 == 7                 ? u"过期卡"
                    : i % 9 == 1                  ? u"有效卡"
                                                  : u"注册卡";
                // Building and unit are bound once and fill two columns each, so DongHao equals
                // trgDongHao. The hour stays between 7 and 20, and card numbers repeat after 400
                // swipes, padded to ten digits.
                ASSERT_TRUE(
                    desk.exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, DongHao, DanYuanHao, "
                                             "FangHao, XinMing, trgDongHao, trgDanYuanHao) values (:o, :t, :c, "
                                             ":b, :u, 101, '张三', :b, :u)"),
                        { { QStringLiteral("o"), QString::fromUtf16(opt) },
                            { QStringLiteral("t"), QDateTime(QDate(2026, 12, day), QTime(7 + i % 14, i % 60, 0)) },
                            { QStringLiteral("c"), QStringLiteral("%1").arg(card % 400, 10, 10, QLatin1Char('0')) },
                            { QStringLiteral("b"), building }, { QStringLiteral("u"), unit } }));
            }
        }
    }
    ASSERT_TRUE(desk.db().commit());
}

// Each test gets its own desk, seed data and visible panel. Tests that need another period change
// the date boxes themselves.
class SwipeReportsUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        // The path has to be set before the panel exists, because QSettings objects that are
        // already open keep their old location. It keeps the test's INI settings inside the desk's
        // own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("settings")));
        seedFortnight(m_desk);
        m_panel = std::make_unique<TFrmCard1>(m_desk.context());
        m_panel->resize(1300, 700);
        m_panel->show();
        // The mouse clicks below are sent to real widgets, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
        m_panel->applyLevelRules(3);
        click("btnQuery");
        find<QCheckBox>("chkOccur")->setChecked(true);
        // These dates are the first and last seeded day. found() and the expected chart counts
        // repeat the same period, so all three must change together.
        find<QDateEdit>("edtOccur1")->setDate(QDate(2026, 12, 1));
        find<QDateEdit>("edtOccur2")->setDate(QDate(2026, 12, 14));
    }
    // A missing widget is reported by name and null is returned. ASSERT_NE cannot stand here,
    // since it needs a function that returns void.
    template <typename T> T* find(const char* name)
    {
        T* widget = m_panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Counts the period with the search functions directly, without reading the panel, so the
    // tests can compare the panel's output with a number it did not supply.
    qint64 found()
    {
        SwipeSearchInput in;
        in.occurTicked = true;
        in.occurFrom = QDate(2026, 12, 1);
        in.occurTo = QDate(2026, 12, 14);
        return CountFoundSwipes(m_desk.db(), BuildSwipeSearch(in));
    }

    // The panel works on m_desk.context(), so the desk is declared first: members are destroyed in
    // reverse order, and the panel goes before the desk.
    testkit::TestDesk m_desk;
    std::unique_ptr<TFrmCard1> m_panel;
};

// filterHas does three jobs: it must occur in the dialog's filter, it ends the suggested file
// name, and it selects which file format is checked.
struct ExportCase {
    const char* name;
    const char* button;
    const char* file;
    const char* filterHas;
};

class SwipeExportButtonTest : public SwipeReportsUiTest, public ::testing::WithParamInterface<ExportCase> { };

TEST_P(SwipeExportButtonTest, WritesEveryFoundSwipeToTheChosenFile)
{
    const ExportCase& c = GetParam();
    const QString file = m_desk.path(QString::fromLatin1(c.file));
    // The answer is queued before the click, because the file request is made and answered while
    // the click runs.
    m_desk.prompt().setNextFileName(file);
    click(c.button);
    ASSERT_EQ(m_desk.prompt().fileRequests().size(), 1);
    EXPECT_TRUE(m_desk.prompt().fileRequests().front().filter.contains(QLatin1String(c.filterHas)));
    EXPECT_TRUE(m_desk.prompt().fileRequests().front().suggested.endsWith(
        QStringLiteral("刷卡记录_20261201-20261214") + QLatin1String(c.filterHas)));
    const qint64 rows = found();
    // Guards against a seed or search that finds next to nothing, which would let the comparisons
    // below pass without proving much. The seed gives 2280.
    ASSERT_GT(rows, 1000);
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_EQ(m_desk.prompt().texts().front(),
        QStringLiteral("导出完成：%1 条刷卡记录\n文件：%2").arg(rows).arg(QDir::toNativeSeparators(file)));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    if (QLatin1String(c.filterHas) == QLatin1String(".csv")) {
        // The heading and the rows all end in CRLF, so 2280 swipes make 2281 line ends. Counting
        // in the raw bytes works because no byte of a two-byte GBK character can be CR or LF.
        EXPECT_EQ(bytes.count("\r\n"), rows + 1);
        EXPECT_TRUE(fromGbk(bytes).startsWith(SwipeExportHeaders().join(QLatin1Char(','))));
        // The first swipe as the operator reads it, whichever engine stored it.
        EXPECT_TRUE(fromGbk(bytes).contains(QStringLiteral("\r\n1,1,注册卡,2026/12/01 07:00:00,1,1,101,张三,")))
            << fromGbk(bytes.left(300)).toStdString();
    } else {
        EXPECT_TRUE(bytes.startsWith("PK")) << "an .xlsx is a zip archive";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SwipeExportButtonTest,
    ::testing::Values(ExportCase { "Csv", "btnExportCsv", "out.csv", ".csv" },
        ExportCase { "Excel", "btnExportExcel", "out.xlsx", ".xlsx" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeReportsUiTest, StopEndsTheExportWithoutAFile)
{
    // More rows than one progress step, so the dialog is asked between rows.
    seedFortnight(m_desk);
    // Together with the rows from SetUp this makes three fortnights, 6840 swipes.
    seedFortnight(m_desk);
    const QString file = m_desk.path(QStringLiteral("stopped.csv"));
    m_desk.prompt().setNextFileName(file);
    // The timer cannot fire before the click, as no events are processed in between. It fires once
    // the export handles events, and by then the progress dialog must exist under this name.
    QTimer::singleShot(0, m_panel.get(), [this] {
        auto* progress = m_panel->findChild<QProgressDialog*>(QStringLiteral("dlgExportProgress"));
        ASSERT_NE(progress, nullptr);
        progress->cancel();
    });
    click("btnExportCsv");
    // The stop text has to be the only message, so a stopped export must not also report that it
    // finished. No half-written file may stay behind either.
    EXPECT_EQ(m_desk.prompt().texts(), QStringList { kExportStoppedText });
    EXPECT_FALSE(QFile::exists(file));
}

// A server that restarted (or cut idle sessions) dropped the export's
// connection: while it takes no sessions the export says so, and once it does
// the next export opens a new connection instead of failing until the
// station restarts.
TEST_F(SwipeReportsUiTest, AnExportAfterTheServerDroppedItsConnectionsSaysSoOrWorks)
{
    if (m_desk.db().engine() != dialect::SqlEngine::PostgreSQL)
        GTEST_SKIP() << "the file has no connection to lose";
    SwipeSearchInput in;
    in.occurTicked = true;
    in.occurFrom = QDate(2026, 12, 1);
    in.occurTo = QDate(2026, 12, 14);
    const SwipeSearchQuery query = BuildSwipeSearch(in);
    // Counted while the connections still work, so the export after the cut is measured against a
    // number from before it.
    const qint64 rows = found();
    ASSERT_GT(rows, 0);
    const QString first = m_desk.path(QStringLiteral("first.csv"));
    // This export opens the connection that is cut below. Without it the later exports would only
    // show a first connect, not a recovery.
    ASSERT_EQ(ExportSwipes(m_desk.db(), query, SwipeExportFormat::Csv, first, {}).rows, rows);

    // The admin statements run in a session of their own, so they need the name of the database
    // this desk uses.
    const QString name
        = m_desk.db().Query(QStringLiteral("select current_database()")).rows.value(0).value(0).toString();
    ASSERT_FALSE(name.isEmpty());
    // Every session of the database but the admin's, each waited for until gone.
    QString error;
    // The 10000 is the longest wait in milliseconds for a session to end. Without the wait the
    // next export could still meet a session that is on its way out.
    ASSERT_TRUE(
        test::PgTestServer::adminExec(QStringLiteral("select pg_terminate_backend(pid, 10000) from pg_stat_activity "
                                                     "where datname = '%1' and pid <> pg_backend_pid()")
                                          .arg(name),
            &error))
        << error.toStdString();

    // While the server takes no new sessions the export says so.
    ASSERT_TRUE(test::PgTestServer::adminExec(QStringLiteral("alter database %1 allow_connections false").arg(name)));
    const QString refused = m_desk.path(QStringLiteral("refused.csv"));
    const SwipeExportResult none = ExportSwipes(m_desk.db(), query, SwipeExportFormat::Csv, refused, {});
    // Connections are allowed again before the refused result is checked, since the export after
    // it needs them.
    ASSERT_TRUE(test::PgTestServer::adminExec(QStringLiteral("alter database %1 allow_connections true").arg(name)));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, QStringLiteral("无法连接数据库服务器，请检查服务器和网络"));
    EXPECT_FALSE(QFile::exists(refused));

    const QString second = m_desk.path(QStringLiteral("second.csv"));
    const SwipeExportResult again = ExportSwipes(m_desk.db(), query, SwipeExportFormat::Csv, second, {});
    EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_EQ(again.rows, rows);
}

// In the bad input rows the period is empty as well, so those rows also show that the input error
// is reported ahead of the empty result.
TEST_F(SwipeReportsUiTest, NothingFoundOrBadInputAsksForNoFile)
{
    struct Row {
        const char* button;
        bool badInput;
        QString text;
    };
    const Row rows[] = {
        { "btnExportCsv", false, kNoSwipesText },
        { "btnExportExcel", false, kNoSwipesText },
        { "btnChart", false, QStringLiteral("没有符合查询条件的刷卡记录，没有可统计的内容") },
        { "btnExportCsv", true, kSearchInputError },
        { "btnExportExcel", true, kSearchInputError },
        { "btnChart", true, kSearchInputError },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + (row.badInput ? " bad input" : " empty period"));
        // The prompt gathers texts and file requests, so the previous row's message has to go
        // before the next click.
        m_desk.prompt().clear();
        find<QDateEdit>("edtOccur1")->setDate(QDate(2025, 1, 1));
        find<QDateEdit>("edtOccur2")->setDate(QDate(2025, 1, 31));
        // Both widgets are set for every row, so a bad value cannot carry over into a row that
        // expects valid input.
        find<QCheckBox>("chkTrgDongHao")->setChecked(row.badInput);
        find<QLineEdit>("edtTrgDongHao")->setText(row.badInput ? QStringLiteral("x") : QString());
        // A file name stands ready although no request is expected. If a button did ask, the
        // request list would show it, and a written file would be caught after the loop.
        m_desk.prompt().setNextFileName(m_desk.path(QStringLiteral("never")));
        click(row.button);
        EXPECT_EQ(m_desk.prompt().texts(), QStringList { row.text });
        EXPECT_TRUE(m_desk.prompt().fileRequests().isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_FALSE(QFile::exists(m_desk.path(QStringLiteral("never"))));
}

TEST_F(SwipeReportsUiTest, ChartWindowDrawsThePeriodsCounts)
{
    SwipeSearchInput in;
    in.occurTicked = true;
    in.occurFrom = QDate(2026, 12, 1);
    in.occurTo = QDate(2026, 12, 14);
    const SwipeStats expected = CountSwipes(m_desk.db(), BuildSwipeSearch(in));
    ASSERT_TRUE(expected.ok);

    click("btnSearch");
    testkit::saveWindowShot(*m_panel, QStringLiteral("card-panel-reports"));

    // A failed ASSERT inside the lambda leaves only the lambda, and a timer that does not fire
    // fails nothing. The flag proves that the window was really found.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TFormSwipeChart*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("刷卡统计"));
        EXPECT_LE(window->width(), 1366);
        EXPECT_LE(window->height(), 768);
        const QString summary = window->findChild<QLabel*>(QStringLiteral("lblSummary"))->text();
        EXPECT_TRUE(summary.contains(QStringLiteral("2026/12/01 到 2026/12/14"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(
            QStringLiteral("共刷卡 %1 次，被拒绝 %2 次").arg(expected.total()).arg(RefusedOf(expected.totals))));

        auto* days = window->findChild<QChartView*>(QStringLiteral("chartDays"));
        ASSERT_NE(days, nullptr);
        auto* daySeries = qobject_cast<QStackedBarSeries*>(days->chart()->series().value(0));
        ASSERT_NE(daySeries, nullptr);
        // Bar sets are matched to results by their label, and the label's result then picks the
        // place in counts. The list built here checks the stacking order separately.
        QStringList stacked;
        for (QBarSet* set : daySeries->barSets()) {
            stacked << set->label();
            ASSERT_EQ(set->count(), 14) << "one bar per day";
            const SwipeResult result = SwipeResultOf(set->label());
            EXPECT_EQ(set->color(), TFormSwipeChart::colourOf(result));
            for (int d = 0; d < 14; ++d)
                EXPECT_EQ(set->at(d), static_cast<qreal>(expected.days.at(d).counts[static_cast<int>(result)]));
        }
        EXPECT_EQ(stacked,
            (QStringList { QStringLiteral("有效卡"), QStringLiteral("注册卡"), QStringLiteral("无效卡"),
                QStringLiteral("过期卡") }));
        EXPECT_EQ(TFormSwipeChart::colourOf(SwipeResult::Refused), QColor(0xC8, 0x00, 0x00));

        auto* hosts = window->findChild<QChartView*>(QStringLiteral("chartHosts"));
        ASSERT_NE(hosts, nullptr);
        auto* hostSeries = qobject_cast<QHorizontalStackedBarSeries*>(hosts->chart()->series().value(0));
        ASSERT_NE(hostSeries, nullptr);
        // The busiest door host is the last category: drawn on top.
        const QList<SwipeHostCounts> busiest = BusiestHosts(expected.hosts, TFormSwipeChart::kMaxHostBars);
        // One host's bar is split over the sets, so its length is the sum of their last values.
        // The seed makes building 1, unit 1 the busiest with 14 × 22 + 10 × 6 + 15 = 383 swipes.
        qreal top = 0;
        for (QBarSet* set : hostSeries->barSets())
            top += set->at(set->count() - 1);
        EXPECT_EQ(top, static_cast<qreal>(TotalOf(busiest.front().counts)));

        testkit::saveWindowShot(*window, QStringLiteral("swipe-chart"));
        // Closing the window ends its modal loop, which lets the click on btnChart return.
        window->reject();
    });
    click("btnChart");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
}

TEST(SwipeChartWindow, LongPeriodsAreDrawnByMonthAndManyHostsShareABar)
{
    testkit::TestDesk desk;
    ASSERT_TRUE(desk.error().isEmpty());
    SwipeStats stats;
    stats.ok = true;
    // This gives 40 days, three apart, from 1 January to 28 April. They fall in four months, hence
    // four bars rather than 40.
    for (int d = 0; d < 120; d += 3)
        stats.days.append({ QDate(2026, 1, 1).addDays(d), { 2, 1, 0, 0, 0 } });
    // Host h has h swipes of the first result and one of the third, so its total of h + 1 rises
    // with h and hosts 1 to 5 are the quietest.
    for (int h = 1; h <= 20; ++h) {
        stats.hosts.append({ h, 1, { h, 0, 1, 0, 0 } });
        for (int i = 0; i < kSwipeResultCount; ++i)
            stats.totals[i] += stats.hosts.back().counts[i];
    }
    TFormSwipeChart window(desk.context(), stats, QStringLiteral("全部记录"));
    auto* days = window.findChild<QChartView*>(QStringLiteral("chartDays"));
    EXPECT_EQ(days->chart()->title(), QStringLiteral("每月刷卡次数"));
    auto* series = qobject_cast<QStackedBarSeries*>(days->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->barSets().front()->count(), 4) << "January to April";
    auto* hosts = window.findChild<QChartView*>(QStringLiteral("chartHosts"));
    auto* hostSeries = qobject_cast<QHorizontalStackedBarSeries*>(hosts->chart()->series().value(0));
    ASSERT_NE(hostSeries, nullptr);
    // The extra bar is the shared one. With 20 hosts and five of them sharing, 15 keep a bar of
    // their own.
    EXPECT_EQ(hostSeries->barSets().front()->count(), TFormSwipeChart::kMaxHostBars + 1);
    // The shared bar of the five quietest hosts (1 to 5) comes first.
    EXPECT_EQ(hostSeries->barSets().front()->at(0), 1 + 2 + 3 + 4 + 5);
}

} // namespace
} // namespace desk
