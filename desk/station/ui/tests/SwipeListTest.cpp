/*
 * Checks the live swipe list at three levels: the model that merges rows, the coalescer that
 * limits how often it refreshes, and the main window showing both. The model and coalescer tests
 * call their class directly. The window tests deliver swipe reports through the fixture's
 * forwarder and wait for the table to reach an exact row count, because a refresh may come later
 * than the swipe.
 */
#include "station/tests/StationFixture.h"

#include "station/ui/FormMain.h"
#include "station/ui/SwipeListModel.h"
#include "widgets/RefreshCoalescer.h"

#include "data/DataModule.h"
#include "link/Frame.h"
#include "testkit/TestPacer.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace desk::test {
namespace {

// Fills the values in the order of fields(). Every field but opt gets its own name followed by
// idx, so cells differ between rows and between columns.
SwipeListModel::Row row(qint64 idx, const QString& status = QStringLiteral("有效卡"))
{
    QVariantList values;
    for (const QString& field : SwipeListModel::fields())
        values << (field == QLatin1String("opt") ? status : field + QString::number(idx));
    return { idx, values };
}

QList<SwipeListModel::Row> rows(std::initializer_list<qint64> ids)
{
    QList<SwipeListModel::Row> out;
    for (const qint64 id : ids)
        out << row(id);
    return out;
}

TEST(SwipeListModelTest, MergesNewSwipesInWithoutAReset)
{
    SwipeListModel model;
    // The tester checks the model's structure and signals on each change. In Fatal mode an
    // inconsistency ends the test program instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.apply(rows({ 12, 11, 10 }));
    // Two newer swipes push the oldest out of a three-row list.
    model.apply(rows({ 14, 13, 12 }));
    // The first apply inserts 12, 11, 10 as one run. The second inserts 14, 13 as another and
    // removes 11, 10 together, while 12 stays. That makes two insertions, one removal and no
    // reset.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 2) << "each run of new rows goes in at once";
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(model.index(r, 0).data(SwipeListModel::IdxRole).toLongLong(), 14 - r);

    // Rows that come back in another order are taken as a whole.
    model.apply(rows({ 12, 13, 14 }));
    // The ids are the same three but reversed, so there is nothing to insert or remove and the
    // model resets instead.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.index(0, 0).data(SwipeListModel::IdxRole).toLongLong(), 12);
}

TEST(SwipeListModelTest, OffersOnlyTheShownColumnsInScreenOrder)
{
    SwipeListModel model;
    const QStringList headers { QStringLiteral("时间"), QStringLiteral("操作结果"), QStringLiteral("卡号"),
        QStringLiteral("姓名"), QStringLiteral("栋号"), QStringLiteral("单元号"), QStringLiteral("房号"),
        QStringLiteral("读卡栋号"), QStringLiteral("读卡单元号") };
    // This has to be an ASSERT, because the loop below indexes headers by the model's column
    // number.
    ASSERT_EQ(model.columnCount(), headers.size());
    for (int c = 0; c < model.columnCount(); ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString(), headers.at(c));
    }
    // The query must name its columns, and ExpDate must not be among them in any letter case.
    EXPECT_FALSE(SwipeListModel::statement().contains(QLatin1Char('*')));
    EXPECT_FALSE(SwipeListModel::statement().contains(QStringLiteral("ExpDate"), Qt::CaseInsensitive));
}

TEST(RefreshCoalescerTest, RunsAtOnceAfterAQuietSpellAndGathersABurst)
{
    TestPacer pacer(100, 1);
    installPacer(&pacer);
    int runs = 0;
    RefreshCoalescer coalescer([&runs] { ++runs; });
    coalescer.request();
    EXPECT_EQ(runs, 1) << "the first swipe after a quiet spell shows at once";
    // The loop never returns to the event loop, so the 500 requests can only leave one refresh
    // pending.
    for (int i = 0; i < 500; ++i)
        coalescer.request();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(coalescer.pending());
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 2; }, 1000));
    EXPECT_FALSE(coalescer.pending());
    EXPECT_TRUE(QTest::qWaitFor([&coalescer] { return !coalescer.pending(); }, 50));
    // Gives a surplus refresh time to show itself before the count is checked again.
    QTest::qWait(20);
    EXPECT_EQ(runs, 2) << "a burst is one refresh at the end of the interval";
    // All 501 requests together asked the pacer for just two waits.
    EXPECT_EQ(pacer.requested(), QList<int>({ 100, 100 }));
    installPacer(nullptr);
}

class SwipeListWindowTest : public StationFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, since the runtime is made from what it sets up. A failed
        // ASSERT in SetUp() keeps the test body from running.
        StationFixture::SetUp();
        m_runtime = makeRuntime();
        ASSERT_TRUE(m_runtime->create());
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        ASSERT_TRUE(m_window->start());
        m_window->show();
        m_list = m_window->findChild<QTableView*>(QStringLiteral("dbgrdSwipe"));
        ASSERT_NE(m_list, nullptr);
    }
    // A door host at building 1, unit 2 reports a swipe.
    void swipe(quint32 card, quint8 verdict)
    {
        m_forwarder.deliver(QByteArray(7, '\0') + BuildSwipeReport(0x01, 0x02, card, verdict));
    }
    bool waitForRows(int count)
    {
        // Waits for exactly this count for up to two seconds. A list that holds more rows than
        // expected therefore fails too.
        return QTest::qWaitFor([this, count] { return m_list->model()->rowCount() == count; }, 2000);
    }
    // A row or column out of range also reads as an empty string, so wait for the rows before
    // comparing with one.
    QString cell(int row, int column) const { return m_list->model()->index(row, column).data().toString(); }

    std::unique_ptr<StationRuntime> m_runtime;
    // Declared after the runtime and so destroyed before it, because the window is built on a
    // reference to the runtime.
    std::unique_ptr<TFormMain1> m_window;
    QTableView* m_list = nullptr;
};

TEST_F(SwipeListWindowTest, KeepsSelectionWidthsAndStretchAcrossSwipes)
{
    swipe(1001, 1);
    ASSERT_TRUE(waitForRows(1));
    QHeaderView* header = m_list->horizontalHeader();
    const int cardColumn = 2;
    m_list->selectRow(0);
    header->resizeSection(cardColumn, 300); // the operator widened the card column

    swipe(1002, 1);
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(cell(0, cardColumn), QStringLiteral("0000001002"));
    // The newest swipe goes in at the top, so card 1001 moves from row 0 to row 1. The selection
    // must move with the card and not stay on the row number.
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 1);
    EXPECT_EQ(cell(1, cardColumn), QStringLiteral("0000001001"));
    EXPECT_EQ(header->sectionSize(cardColumn), 300);
    EXPECT_TRUE(header->stretchLastSection());
    EXPECT_GE(header->length(), m_list->viewport()->width()) << "the last column still fills the list";

    // Asked for, the widths follow the contents again.
    auto* fit = header->findChild<QAction*>(QStringLiteral("actFitSwipeColumns"));
    ASSERT_NE(fit, nullptr);
    fit->trigger();
    EXPECT_LT(header->sectionSize(cardColumn), 300);
}

TEST_F(SwipeListWindowTest, RefusedSwipesAreRedAndAnUnknownHolderIsBlank)
{
    // Registering two of the four cards gives every pairing of registered or not with accepted or
    // refused.
    for (const char* card : { "0000002003", "0000002004" })
        ASSERT_TRUE(m_runtime->dataModule()->Exec(
            QStringLiteral("insert into ZhuHuCard (CardID, DongHao, DanYuanHao, FangHao) values (:c, 1, 2, 101)"),
            { { QStringLiteral("c"), QString::fromLatin1(card) } }));
    struct Case {
        quint32 card;
        quint8 verdict;
        QString status;
        bool red;
    };
    // Newest first on screen.
    const Case cases[] = {
        { 2004, 1, QStringLiteral("注册卡"), false },
        { 2003, 0, QStringLiteral("过期卡"), true }, // registered, refused by the door host
        { 2002, 1, QStringLiteral("有效卡"), false },
        { 2001, 0, QStringLiteral("无效卡"), true }, // refused, card not registered
    };
    // Sent from the last case to the first, so that cases[0] is the newest and the index in the
    // table equals the row on screen.
    for (int i = 3; i >= 0; --i)
        swipe(cases[i].card, cases[i].verdict);
    ASSERT_TRUE(waitForRows(4));
    const QAbstractItemModel* model = m_list->model();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(row, 1), cases[row].status) << row;
        // Accepted swipes supply no colour at all, which leaves the view's normal text colour in
        // use.
        const QVariant colour = model->index(row, 0).data(Qt::ForegroundRole);
        if (cases[row].red)
            EXPECT_EQ(colour.value<QBrush>().color(), QColor(200, 0, 0)) << row;
        else
            EXPECT_FALSE(colour.isValid()) << row;
    }
    EXPECT_EQ(cell(3, 3), QString());
    // Only the screen changes: the stored holder is still the intake's "Null".
    const SqlRows stored
        = m_runtime->dataModule()->Query(QStringLiteral("select XinMing from HistReadCard order by idx"));
    ASSERT_EQ(stored.size(), 4);
    // Ordered by idx the oldest swipe comes first, so stored row 0 is card 2001, the same swipe as
    // screen row 3.
    EXPECT_EQ(stored.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("Null"));
}

TEST_F(SwipeListWindowTest, ABurstOfSwipesIsShownInOneRefresh)
{
    // The interval as the station runs it.
    TestPacer fullInterval(1, 0);
    installPacer(&fullInterval);
    QTest::qWait(120); // a quiet spell after the start-up load
    QSignalSpy inserted(m_list->model(), &QAbstractItemModel::rowsInserted);
    for (quint32 card = 3001; card <= 3010; ++card)
        swipe(card, 1);
    ASSERT_TRUE(waitForRows(10));
    // The first swipe shows at once; the others arrive within the interval
    // and are merged in together.
    EXPECT_LE(inserted.count(), 3);
    EXPECT_TRUE(fullInterval.requested().contains(RefreshCoalescer::kIntervalMs));
}

} // namespace
} // namespace desk::test
