/*
 * Drives the card panel in its host window over a database in a temporary directory and checks the
 * tree, the card and swipe lists, the level rules and the search. The fixture builds the whole
 * desk context itself and replaces prompts and delays with test doubles. The card and batch
 * windows are replaced by callbacks that record their arguments, while the card test and reader
 * parameter dialogs really open and are read from inside their modal loops. Tests store rows first
 * and open the panel afterwards, unless they check how it follows a change.
 */
#include "readers/ui/FrmCard1.h"
#include "readers/ui/FormFuncCard.h"

#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "operators/Operators.h"
#include "registry/RegistryChanged.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace desk {
namespace {

// A card panel in its host window over a scratch database, with a fake link
// that sends nothing and a stub in place of the card window.
class CardPanelTest : public ::testing::Test {
protected:
    // The order matters: the database must be open and its schema upgraded before the inserts, and
    // the link needs the debug log just as the acknowledgement wait needs the link.
    void SetUp() override
    {
        installPrompt(&m_prompt);
        installPacer(&m_pacer);
        ASSERT_TRUE(m_dir.isValid());
        // User-scope INI settings go to the temporary directory, so a run neither reads nor
        // changes those of the person running it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
        m_opLog = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Log")));
        m_debugLog = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Debug")));
        m_link = std::make_unique<DeviceLink>(nullptr, m_debugLog.get());
        m_ack = std::make_unique<AckWait>(*m_link);
        m_operator.OptCode = QStringLiteral("0001");
        m_operator.OptLevel = 3;
        // The values are given by position and must follow the order of the fields in DeskContext.
        m_context = std::make_unique<DeskContext>(DeskContext { m_db, *m_link, *m_ack, *m_opLog, *m_debugLog,
            m_settings, m_options, m_operator, m_work, m_registryChanged });
        // Only building 1 gets a name, so the tree has two top nodes: "小区单元" at row 0, holding the
        // unnamed building 2, and "东区" at row 1, holding building 1. The paths in the tests rely
        // on this.
        exec(QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values ('东区', 1)"));
        exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) values (1, 1, 101, "
                            "'0000000011', '张三')"));
        exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) values (2, 1, 101, "
                            "'0000000021', '李四')"));
    }
    // The window goes while the prompt, pacer and context are still in place; after that the
    // global hooks are cleared, because they point at members of this fixture.
    void TearDown() override
    {
        m_window.reset();
        installPacer(nullptr);
        installPrompt(nullptr);
    }
    void exec(const QString& statement) { ASSERT_TRUE(m_db.Exec(statement, {})); }
    // Only the card and the time vary. The holder and the reader at building 1, unit 1 stay the
    // same even for card 0000000021, so tests tell rows apart by card number. The time must match
    // the format below or it becomes an invalid date.
    void addSwipe(const QString& card, const QString& occur)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, DongHao, DanYuanHao, "
                                             "FangHao, XinMing, trgDongHao, trgDanYuanHao) values ('注册卡', :t, :c, "
                                             "1, 1, 101, '张三', 1, 1)"),
            { { QStringLiteral("t"), QDateTime::fromString(occur, QStringLiteral("yyyy/MM/dd HH:mm:ss")) },
                { QStringLiteral("c"), card } }));
    }
    TFrmCard1* open(int level = 3)
    {
        // The context already exists at this point. The level 2 cases pass because it refers to
        // m_operator and holds no copy of it.
        m_operator.OptLevel = level;
        m_window = std::make_unique<TFormFuncCard>(*m_context);
        // Replaced before the window is shown, so no click can open the real card window.
        m_window->panel()->setCardWindowOpener([this](const QString& card) {
            m_opened << card;
            // The card window registers a card while it is open.
            exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) values (3, 1, "
                                "101, '0000000031', '王五')"));
        });
        m_window->show();
        // EXPECT and not ASSERT, since this function returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return m_window->panel();
    }
    // A missing widget is reported by name, but the null pointer is still returned to the caller.
    template <typename T> T* find(const char* name)
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QTreeView* tree() { return find<QTreeView>("trvUnits"); }
    QTableView* swipes() { return find<QTableView>("dbgrdHistory"); }
    int topCount() { return tree()->model()->rowCount(); }

    ScriptedPrompt m_prompt;
    TestPacer m_pacer { 10, 1 };
    // Members are destroyed in reverse order: the directory is declared before the database and
    // the logs, so it is removed only after they are gone.
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    std::unique_ptr<TssnRWLogFile> m_opLog;
    std::unique_ptr<TssnRWLogFile> m_debugLog;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<AckWait> m_ack;
    SystemInfo m_settings;
    StationOptions m_options;
    SignedInOperator m_operator;
    ConsoleWork m_work;
    RegistryChanged m_registryChanged;
    std::unique_ptr<DeskContext> m_context;
    std::unique_ptr<TFormFuncCard> m_window;
    QStringList m_opened;
};

TEST_F(CardPanelTest, OpensOnTheTreeWithTheCardsOfEveryUnitAndTheLaterButtonsDisabled)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("门禁信息管理"));
    // The application has a focus widget only while one of its windows is active, so activation is
    // awaited before the focus is checked.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    EXPECT_EQ(QApplication::focusWidget(), tree());
    // One node for the buildings without a name and one for 东区.
    EXPECT_EQ(topCount(), 2);
    EXPECT_EQ(tree()->currentIndex().data().toString(), QStringLiteral("小区单元"));
    EXPECT_EQ(find<QTableView>("dbgrdUserCard")->model()->rowCount(), 2) << "the top lists every card";
    for (const char* name : { "btnBatchCard" }) {
        auto* button = find<QPushButton>(name);
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_EQ(button->toolTip(), TFrmCard1::kLaterText) << name;
    }
    EXPECT_TRUE(find<QPushButton>("btnQuery")->isEnabled());
    // frameGeometry() includes the title bar and borders, so the whole window has to fit a screen
    // of 1366 by 768.
    const QSize outer = m_window->frameGeometry().size();
    EXPECT_LE(outer.width(), 1366);
    EXPECT_LE(outer.height(), 768);
}

TEST_F(CardPanelTest, SelectingANodeListsItsCards)
{
    open();
    auto* model = tree()->model();
    const QModelIndex east = model->index(1, 0);
    // Goes from 东区 to its building 1 and on to unit 1; the first child of that is the holder's
    // node, which stands for a single card.
    const QModelIndex unit = model->index(0, 0, model->index(0, 0, east));
    tree()->setCurrentIndex(model->index(0, 0, unit));
    auto* cards = find<QTableView>("dbgrdUserCard");
    ASSERT_EQ(cards->model()->rowCount(), 1);
    EXPECT_EQ(cards->model()->index(0, 3).data().toString(), QStringLiteral("0000000011"));
    EXPECT_EQ(cards->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("卡  号"));
}

// The flag says whether an operator of this level may open the card window.
struct LevelCase {
    const char* name;
    int level;
    bool open;
};

// The base fixture is not parameterised, so the parameter comes in through the interface and the
// setup is shared.
class CardPanelLevels : public CardPanelTest, public ::testing::WithParamInterface<LevelCase> { };

TEST_P(CardPanelLevels, CardWindowOpensAboveLevelTwoByButtonAndBySwipeRow)
{
    // Stored before the panel opens, so the row is there from the start.
    addSwipe(QStringLiteral("0000000011"), QStringLiteral("2024/03/01 10:00:00"));
    open(GetParam().level);
    auto* button = find<QPushButton>("btnUserCard");
    EXPECT_EQ(button->isEnabled(), GetParam().open);
    for (const char* name : { "btnTestCard", "btnReaderParams" }) {
        EXPECT_EQ(find<QPushButton>(name)->isEnabled(), GetParam().open) << name;
        EXPECT_TRUE(find<QPushButton>(name)->isVisible()) << name;
    }
    ASSERT_EQ(swipes()->model()->rowCount(), 1);
    const QModelIndex row = swipes()->model()->index(0, 0);
    // visualRect() is in viewport coordinates, which is why the events go to the viewport and not
    // to the table.
    const QPoint at = swipes()->visualRect(row).center();
    QTest::mouseClick(swipes()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(swipes()->viewport(), Qt::LeftButton, {}, at);
    if (!GetParam().open) {
        EXPECT_TRUE(m_opened.isEmpty());
        return;
    }
    // The double click must hand over the number in the swiped row.
    EXPECT_EQ(m_opened, QStringList { QStringLiteral("0000000011") });
    // The stub added a card for building 3, which has no name. The first top node held only
    // building 2 before, so two children prove that the tree was read again.
    EXPECT_EQ(tree()->model()->rowCount(tree()->model()->index(0, 0)), 2) << "the tree was rebuilt after the window";
    button->click();
    EXPECT_EQ(m_opened.size(), 2);
    // The button passes an empty number even though a swipe row has just been used.
    EXPECT_TRUE(m_opened.last().isEmpty()) << "a new card";
}

// Level 2 is the last one refused and level 3 the first one allowed; level 4 shows that higher
// levels keep the right.
const LevelCase kLevels[] = { { "Level2", 2, false }, { "Level3", 3, true }, { "Level4", 4, true } };
INSTANTIATE_TEST_SUITE_P(Levels, CardPanelLevels, ::testing::ValuesIn(kLevels),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardPanelTest, CardTestNeedsAUnitAndPassesItsNumbersAndTheHoldersCard)
{
    open();
    auto* model = tree()->model();
    // These indexes are used again after a dialog has closed, which works because the card test
    // does not rebuild the tree.
    const QModelIndex building = model->index(0, 0, model->index(1, 0));
    const QModelIndex unit = model->index(0, 0, building);
    const QStringList boxes { QStringLiteral("edtDongHao2"), QStringLiteral("edtDanyuanHao2"),
        QStringLiteral("edtCardID") };
    // Selects a node, presses the test button and returns the dialog's object name followed by its
    // building, unit and card boxes. An empty list means that no dialog was read.
    auto testFrom = [&](const QModelIndex& node, bool opens = true) {
        tree()->setCurrentIndex(node);
        // The window is modal: it is read and closed from the event loop it runs.
        QStringList shown;
        // Where no dialog is expected no timer is started. One left pending would later write to a
        // local list that no longer exists.
        if (opens)
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                shown << dialog->objectName();
                for (const QString& name : boxes)
                    shown << dialog->findChild<QLineEdit*>(name)->text();
                // Ends the modal loop, and only then does the click below return.
                dialog->reject();
            });
        find<QPushButton>("btnTestCard")->click();
        return shown;
    };
    // A building alone does not name a door host, so the panel prompts and opens nothing.
    EXPECT_TRUE(testFrom(building, false).isEmpty());
    EXPECT_EQ(m_prompt.texts(), QStringList { QStringLiteral("请首先选择门口单元，操作终止") });
    // A unit node supplies building and unit but no card; the holder's node adds the number.
    EXPECT_EQ(testFrom(unit),
        (QStringList { QStringLiteral("TfrmCardOption"), QStringLiteral("1"), QStringLiteral("1"), QString() }));
    EXPECT_EQ(testFrom(model->index(0, 0, unit)),
        (QStringList { QStringLiteral("TfrmCardOption"), QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("0000000011") }));

    QString opened;
    // Queued before the click for the same reason: the dialog's loop is what runs it.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->objectName();
            dialog->reject();
        }
    });
    find<QPushButton>("btnReaderParams")->click();
    EXPECT_EQ(opened, QStringLiteral("TFormCardParam"));
}

TEST_F(CardPanelTest, LiveListFollowsNewSwipesWhileOpen)
{
    addSwipe(QStringLiteral("0000000011"), QStringLiteral("2024/03/01 10:00:00"));
    TFrmCard1* panel = open();
    ASSERT_EQ(swipes()->model()->rowCount(), 1);
    EXPECT_EQ(swipes()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("读卡单元\n栋  号"));
    // Goes straight into the database, so the panel learns of it only through the call that
    // follows.
    addSwipe(QStringLiteral("0000000021"), QStringLiteral("2024/03/01 10:00:05"));
    panel->swipesStored();
    // The refresh is delayed and not done inside swipesStored(), so the row count is polled for up
    // to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return swipes()->model()->rowCount() == 2; }, 2000));
    // The newest swipe is listed first, and column 8 holds the card number.
    EXPECT_EQ(swipes()->model()->index(0, 8).data().toString(), QStringLiteral("0000000021"));
    EXPECT_TRUE(m_pacer.requested().contains(100)) << "refreshes are coalesced like the main window's list";
    tree()->expandAll();
    testkit::saveWindowShot(*m_window, QStringLiteral("card-panel"));
}

TEST_F(CardPanelTest, SearchPanelTogglesQueriesAndRefusesBadInput)
{
    // The three times surround the end of 31 March: one hour before midnight, exactly midnight and
    // one second after it.
    addSwipe(QStringLiteral("0000000011"), QStringLiteral("2024/03/31 23:00:00"));
    addSwipe(QStringLiteral("0000000021"), QStringLiteral("2024/04/01 00:00:00"));
    addSwipe(QStringLiteral("0000000011"), QStringLiteral("2024/04/01 00:00:01"));
    TFrmCard1* panel = open();
    auto* query = find<QPushButton>("btnQuery");
    auto* searchPanel = find<QWidget>("pnlQuery");
    EXPECT_FALSE(searchPanel->isVisible());
    query->click();
    EXPECT_TRUE(searchPanel->isVisible());
    EXPECT_EQ(query->text(), QStringLiteral("实时监控"));
    EXPECT_FALSE(panel->liveMode());

    find<QCheckBox>("chkOccur")->setChecked(true);
    find<QDateEdit>("edtOccur1")->setDate(QDate(2024, 3, 31));
    // The same day at both ends. The search finds two rows, the one of 23:00 and the one of
    // exactly midnight, so the upper bound is the start of the next day and belongs to the period;
    // 00:00:01 is outside.
    find<QDateEdit>("edtOccur2")->setDate(QDate(2024, 3, 31));
    find<QPushButton>("btnSearch")->click();
    ASSERT_EQ(swipes()->model()->rowCount(), 2);
    // Newest first here as well: the midnight swipe of card 0000000021 leads.
    EXPECT_EQ(swipes()->model()->index(0, 8).data().toString(), QStringLiteral("0000000021"));

    auto* card = find<QLineEdit>("edtCardNo");
    // Enter completes a short number with leading zeros to ten digits, so 11 becomes 0000000011.
    QTest::keyClicks(card, QStringLiteral("11"));
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_EQ(card->text(), QStringLiteral("0000000011"));
    find<QCheckBox>("chkCardNo")->setChecked(true);
    find<QPushButton>("btnSearch")->click();
    // The conditions are combined. Card 0000000011 has two swipes, but only the one of 23:00 lies
    // in the chosen period.
    EXPECT_EQ(swipes()->model()->rowCount(), 1);

    find<QCheckBox>("chkUserDongHao")->setChecked(true);
    // Not a number, so the search is refused with a prompt that offers only to abort.
    find<QLineEdit>("edtUserDongHao")->setText(QStringLiteral("x1"));
    find<QPushButton>("btnSearch")->click();
    ASSERT_FALSE(m_prompt.shown().isEmpty());
    EXPECT_EQ(m_prompt.shown().last().text, QStringLiteral("输入错误，请重新输入"));
    EXPECT_EQ(m_prompt.shown().last().buttons, PromptButtons::Abort);

    // Enter in the card box checks the number at once, without a search, and reports it with a
    // message of its own.
    card->setText(QStringLiteral("abc"));
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_EQ(m_prompt.shown().last().text, QStringLiteral("操作提示：请输入正确的卡号"));

    find<QPushButton>("btnLive")->click();
    EXPECT_FALSE(searchPanel->isVisible());
    EXPECT_EQ(query->text(), QStringLiteral("查询记录"));
    // The live list ignores the conditions that are still ticked and shows all three swipes again.
    EXPECT_EQ(swipes()->model()->rowCount(), 3);
}

} // namespace
} // namespace desk

namespace desk {
namespace {

// A node to select and the building, unit and card that the batch window must be given for it.
struct BatchNodeCase {
    const char* name;
    QList<int> path; // rows from the top of the tree
    int building;
    int unit;
    const char* card;
};

class CardPanelBatch : public CardPanelTest, public ::testing::WithParamInterface<BatchNodeCase> { };

// "批量发卡" opens the batch window for the selected node's unit: unit 1 on a
// building node, building 1 and unit 1 where no number can be read, and a
// holder node's card.
TEST_P(CardPanelBatch, OpensTheBatchWindowForTheSelectedNode)
{
    const BatchNodeCase& c = GetParam();
    open();
    QList<std::tuple<int, int, QString>> opened;
    // The callback refers to the local list. The panel keeps it until TearDown, so nothing may
    // open the batch window after the test body ends.
    m_window->panel()->setBatchWindowOpener([&opened](int building, int unit, const QString& card) {
        opened.append({ building, unit, card });
    });
    auto* button = find<QPushButton>("btnBatchCard");
    ASSERT_TRUE(button->isEnabled());
    // An invalid index stands for the root of the model, so the loop can treat the first step like
    // the others. The path 1, 0, 0, 0 leads through 东区, building 1 and unit 1 to the holder 张三.
    QModelIndex node;
    for (const int row : c.path)
        node = tree()->model()->index(row, 0, node);
    ASSERT_TRUE(node.isValid());
    tree()->setCurrentIndex(node);
    button->click();
    // Stops the test here if nothing was recorded, as the lines below read the first entry.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(std::get<0>(opened[0]), c.building);
    EXPECT_EQ(std::get<1>(opened[0]), c.unit);
    EXPECT_EQ(std::get<2>(opened[0]), QString::fromLatin1(c.card));

    // The rules are applied to the panel while it is open; the button must follow at once, without
    // a new window.
    m_window->panel()->applyLevelRules(2);
    EXPECT_FALSE(button->isEnabled());
}

// The top node gives no numbers, hence building 1 and unit 1. The next two rows lie under the
// unnamed buildings and therefore expect building 2, and only the holder's row expects a card.
const BatchNodeCase kBatchNodes[] = {
    { "Top", { 0 }, 1, 1, "" },
    { "Building", { 0, 0 }, 2, 1, "" },
    { "Unit", { 0, 0, 0 }, 2, 1, "" },
    { "Holder", { 1, 0, 0, 0 }, 1, 1, "0000000011" },
};
INSTANTIATE_TEST_SUITE_P(Nodes, CardPanelBatch, ::testing::ValuesIn(kBatchNodes),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk
