/*
 * Runs the holder register's window on a real database and checks each action three ways: what the
 * grid and boxes show, which prompts came up, and which rows are stored. The fixture builds the
 * services the window needs and waits until it is active. Tests then switch between the search
 * panel and the edit panel, fill boxes and click the buttons. Selecting a grid row loads it into
 * the edit boxes, so edits and deletions start with a selection. Three value-parameterised parts
 * cover Return in the card boxes and unusual input.
 */
#include "cards/ui/FrmZhuHuCard.h"
#include "cards/ui/FormFuncUser.h"

#include "cards/tests/CardsFixture.h"
#include "context/DeskContext.h"
#include "data/RowCondition.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "operators/Operators.h"
#include "registry/RegistryChanged.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "testkit/WindowShot.h"
#include "widgets/WindowGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <ostream>

namespace desk::test {
namespace {

class ZhuHuCardWindow : public testing_cards::CardsDb {
protected:
    void SetUp() override
    {
        // The base comes first: it provides the database, the logs and the temporary directory
        // that the lines below use.
        CardsDb::SetUp();
        // Sends per-user INI settings to the test's own directory, so that a run neither reads nor
        // changes the real user's. It has to precede the window, because QSettings objects that
        // already exist keep their path.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
        m_link = std::make_unique<DeviceLink>(nullptr, nullptr);
        m_wait = std::make_unique<AckWait>(*m_link);
        m_context = std::make_unique<DeskContext>(DeskContext { m_db, *m_link, *m_wait, *m_opLog, *m_debugLog,
            m_settings, m_options, m_operator, m_work, m_registryChanged });
        m_host = std::make_unique<TFormFuncUser>(*m_context);
        m_host->show();
        m_host->activateWindow();
        // Qt reports a focus widget only for the active window, so the focus checks would find
        // null without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
        // Drops whatever was shown while the window opened, so each test counts prompts from zero.
        m_prompt.clear();
    }
    void TearDown() override
    {
        // The window works on the database and services, so it has to be gone before the base
        // takes them down.
        m_host.reset();
        CardsDb::TearDown();
    }

    template <typename T> T* child(const char* name) const
    {
        T* found = m_host->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    void click(const char* name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QTableView* grid() const { return child<QTableView>("dbgrd1"); }
    int gridRows() const { return grid()->model()->rowCount(); }
    // Reads the text as the grid displays it. The columns used by the tests are 3 for the holder,
    // 5 for the expiry and 6 for the card.
    QString cell(int row, int column) const { return grid()->model()->index(row, column).data().toString(); }
    // Making a cell current is what loads the row into the edit boxes.
    void selectRow(int row) const { grid()->setCurrentIndex(grid()->model()->index(row, 0)); }

    void fill(const QString& building, const QString& unit, const QString& room, const QString& name,
        const QString& card, const QString& note = QString())
    {
        // Brings up the edit panel, where the boxes and the add button are. The expiry controls
        // are not touched, so a card gets the panel's default date unless a test changes it.
        click("btn2");
        edit("edtDongHao")->setText(building);
        edit("edtDanYuanHao")->setText(unit);
        edit("edtFangHao")->setText(room);
        edit("edtName")->setText(name);
        edit("edtDianHua")->setText(QStringLiteral("13800000000"));
        edit("edtCardID")->setText(card);
        edit("edtBeiZhu")->setText(note);
    }
    void addCard(const QString& card, const QString& name = QStringLiteral("张三"),
        const QString& building = QStringLiteral("3"))
    {
        // Unit 2 and room 101 are fixed. Tests that authorise a door for such a card have to name
        // building 3, unit 2 to match.
        fill(building, QStringLiteral("2"), QStringLiteral("101"), name, card);
        click("BitBtn2");
    }
    int storedRows()
    {
        // Counts in the table itself, past the window and its search. A failed query gives -1, so
        // it can't pass for an empty table.
        const SqlRows rows = m_db.Query(QStringLiteral("select count(*) as n from ZhuHuCard"));
        return rows.ok ? rows.value(0, QStringLiteral("n")).toInt() : -1;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }

    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<AckWait> m_wait;
    SystemInfo m_settings;
    StationOptions m_options;
    SignedInOperator m_operator;
    ConsoleWork m_work;
    RegistryChanged m_registryChanged;
    std::unique_ptr<DeskContext> m_context;
    // Declared last and therefore destroyed first, even if TearDown has not released it.
    std::unique_ptr<TFormFuncUser> m_host;
};

TEST_F(ZhuHuCardWindow, HostOpensOnTheSearchPanelWithTheRegisterListedAndFitsTheScreen)
{
    EXPECT_EQ(m_host->windowTitle(), QStringLiteral("业主信息管理"));
    // The expected size is computed for the screen the test runs on; the next check uses fixed
    // numbers.
    EXPECT_EQ(m_host->size(), FitClientSize(QSize(1024, 765), m_host->minimumSize(), AvailableArea(m_host.get())));
    // A 1366 x 768 screen with a task bar holds it whole, frame and all.
    EXPECT_EQ(FitClientSize(QSize(1024, 765), m_host->minimumSize(), QRect(0, 0, 1366, 728)), QSize(1024, 692));
    EXPECT_TRUE(child<QWidget>("rzpnlSearch")->isVisible());
    EXPECT_FALSE(child<QWidget>("rzpnlEdit")->isVisible());
    EXPECT_EQ(focused(), grid());
    EXPECT_EQ(child<QLabel>("lblSearchCount")->text(), QStringLiteral("找到符合条件的记录：0条"));
    EXPECT_EQ(grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("业  主"));
}

TEST_F(ZhuHuCardWindow, AddEditDeleteThroughTheButtons)
{
    addCard(QStringLiteral("12345678"), QStringLiteral("张三"));
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'|').toStdString();
    ASSERT_EQ(gridRows(), 1);
    EXPECT_EQ(cell(0, 6), QStringLiteral("0012345678")) << "stored in its 10-digit form";
    // No date was typed, so this is the edit panel's default expiry.
    EXPECT_EQ(cell(0, 5), QStringLiteral("2050/12/30"));
    EXPECT_EQ(child<QLabel>("lblSearchCount")->text(), QStringLiteral("找到符合条件的记录：1条"));
    EXPECT_TRUE(edit("edtCardID")->text().isEmpty()) << "the panel is emptied after an add";

    // The relation is no box of this frame: an edit leaves it as stored.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("update ZhuHuCard set GuanXi = '父亲'"), {}));
    addCard(QStringLiteral("222"), QStringLiteral("李四"));
    ASSERT_EQ(gridRows(), 2);
    EXPECT_EQ(cell(0, 3), QStringLiteral("李四")) << "newest first";
    // The newer card took row 0, so the first one is now in row 1.
    selectRow(1);
    EXPECT_EQ(edit("edtName")->text(), QStringLiteral("张三"));
    EXPECT_EQ(edit("edtFangHao")->text(), QStringLiteral("101"));
    edit("edtName")->setText(QStringLiteral("张三丰"));
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    click("BitBtn3");
    EXPECT_EQ(m_prompt.texts(), QStringList { kConfirmEditText });
    // The list is read again after the edit, so the row is looked up through the current index and
    // not by a fixed number.
    EXPECT_EQ(cell(grid()->currentIndex().row(), 3), QStringLiteral("张三丰")) << "back on the edited row";
    testkit::saveWindowShot(*m_host, QStringLiteral("card-register"));
    const auto edited = SearchCards(m_db, {}).rows;
    ASSERT_EQ(edited.size(), 2);
    // The search lists the newest first, which makes the edited older card the last row.
    EXPECT_EQ(edited.last().GuanXi, QStringLiteral("父亲"));

    m_prompt.clear();
    selectRow(0);
    m_prompt.setNextAnswer(PromptAnswer::No);
    click("BitBtn4");
    EXPECT_EQ(storedRows(), 2) << "No deletes nothing";
    // The row is selected anew before the second attempt, so the deletion doesn't depend on what
    // the refused one left selected.
    selectRow(0);
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    click("BitBtn4");
    // Both attempts asked the same question, and no further message followed the deletion.
    EXPECT_EQ(m_prompt.texts(), (QStringList { kConfirmDeleteOneText, kConfirmDeleteOneText }));
    EXPECT_EQ(m_prompt.shown().last().icon, PromptIcon::Warning);
    ASSERT_EQ(gridRows(), 1);
    EXPECT_EQ(cell(0, 3), QStringLiteral("张三丰"));
}

// Two operators at two stations on one database edit the same card: the
// second is told the record changed, nothing of theirs is written, and their
// window shows the card as the first stored it.
TEST_F(ZhuHuCardWindow, CardEditedOnBothStationsGivesTheSecondOperatorTheMessage)
{
    addCard(QStringLiteral("12345678"), QStringLiteral("张三"));
    ASSERT_EQ(gridRows(), 1);

    TDataModule1 otherDb;
    // A second connection to the same database file plays the other station. The remaining
    // services, and the prompt that records the texts, are shared by both windows.
    ASSERT_TRUE(otherDb.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
    DeskContext otherContext { otherDb, *m_link, *m_wait, *m_opLog, *m_debugLog, m_settings, m_options, m_operator,
        m_work, m_registryChanged };
    TFormFuncUser other(otherContext);
    other.show();
    const auto otherChild = [&](const char* name) { return other.findChild<QWidget*>(QLatin1String(name)); };
    auto* otherGrid = other.findChild<QTableView*>(QStringLiteral("dbgrd1"));
    ASSERT_NE(otherGrid, nullptr);
    ASSERT_EQ(otherGrid->model()->rowCount(), 1);
    QTest::mouseClick(qobject_cast<QPushButton*>(otherChild("btn2")), Qt::LeftButton);
    // The second window loads the card before the first one saves. That order creates the
    // conflict: it now holds values that are about to become outdated.
    otherGrid->setCurrentIndex(otherGrid->model()->index(0, 0));
    auto* otherName = qobject_cast<QLineEdit*>(otherChild("edtName"));
    ASSERT_EQ(otherName->text(), QStringLiteral("张三"));

    // The first operator saves first.
    selectRow(0);
    edit("edtName")->setText(QStringLiteral("张三丰"));
    m_prompt.clear();
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    click("BitBtn3");
    EXPECT_EQ(m_prompt.texts(), QStringList { kConfirmEditText });

    // The second operator saves what they typed over the old values.
    otherName->setText(QStringLiteral("张三李"));
    m_prompt.clear();
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    QTest::mouseClick(qobject_cast<QPushButton*>(otherChild("BitBtn3")), Qt::LeftButton);
    // The question comes first, and the changed record is noticed only after the Yes, when the
    // edit is about to be written.
    EXPECT_EQ(m_prompt.texts(), (QStringList { kConfirmEditText, kRecordChangedText }));
    const auto stored = SearchCards(m_db, {}).rows;
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().XinMing, QStringLiteral("张三丰"));
    // Read again: the second window shows the first operator's values.
    EXPECT_EQ(
        otherGrid->model()->index(otherGrid->currentIndex().row(), 3).data().toString(), QStringLiteral("张三丰"));
    // The refused text is replaced as well, so the operator goes on from the stored values and not
    // from their own.
    EXPECT_EQ(otherName->text(), QStringLiteral("张三丰"));
    testkit::saveWindowShot(other, QStringLiteral("card-register-changed"));

    // Now that it shows the stored card, the second operator's edit goes in.
    otherName->setText(QStringLiteral("张三李"));
    m_prompt.clear();
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    QTest::mouseClick(qobject_cast<QPushButton*>(otherChild("BitBtn3")), Qt::LeftButton);
    EXPECT_EQ(m_prompt.texts(), QStringList { kConfirmEditText });
    EXPECT_EQ(SearchCards(m_db, {}).rows.first().XinMing, QStringLiteral("张三李"));
}

TEST_F(ZhuHuCardWindow, EditAndDeleteDoNothingWithoutACurrentRow)
{
    addCard(QStringLiteral("1"));
    ASSERT_EQ(gridRows(), 1);
    // Adding a card leaves no row current, so neither button has anything to act on and not even a
    // question is asked.
    click("BitBtn3");
    click("BitBtn4");
    // Mass deletion needs a current row too, even with its box ticked and the code typed.
    child<QCheckBox>("chkDelSearch")->setChecked(true);
    edit("edtConfim")->setText(QStringLiteral("yes"));
    click("BitBtn4");
    EXPECT_TRUE(m_prompt.texts().isEmpty());
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ZhuHuCardWindow, SelectingARowSetsEveryBoxFromThatRow)
{
    fill(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("11"),
        QStringLiteral("备注甲"));
    click("BitBtn2");
    // Inserted past the window to get a row whose name, phone, note and expiry are null.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID) values (4, "
                                         "5, 6, '0000000022')"),
        {}));
    // The grid doesn't know of the inserted row until the search runs again.
    click("btnSearch");
    click("btn1");
    ASSERT_EQ(gridRows(), 2);
    // The full row is selected first and the sparse one second, so any box that isn't reset would
    // still show the earlier text.
    selectRow(1);
    EXPECT_EQ(edit("edtBeiZhu")->text(), QStringLiteral("备注甲"));
    EXPECT_FALSE(child<QCheckBox>("chkNoExpiry")->isChecked());
    selectRow(0);
    for (const char* name : { "edtName", "edtDianHua", "edtBeiZhu" })
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name << " kept the earlier row's text";
    EXPECT_EQ(edit("edtDongHao")->text(), QStringLiteral("4"));
    EXPECT_EQ(edit("edtCardID")->text(), QStringLiteral("0000000022"));
    EXPECT_TRUE(child<QCheckBox>("chkNoExpiry")->isChecked()) << "a null expiry is no expiry";
    EXPECT_TRUE(cell(0, 5).isEmpty()) << "a null expiry shows as an empty cell";
}

TEST_F(ZhuHuCardWindow, NoExpiryIsStoredAsNull)
{
    fill(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("王五"), QStringLiteral("9"));
    child<QCheckBox>("chkNoExpiry")->setChecked(true);
    // Ticking the box disables the date, so the date it still shows can't be mistaken for the
    // card's expiry.
    EXPECT_FALSE(child<QDateEdit>("dtp1")->isEnabled());
    click("BitBtn2");
    const auto rows = SearchCards(m_db, {}).rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows.first().ExpDate.has_value());
    EXPECT_TRUE(cell(0, 5).isEmpty());
}

// --- Enter in the card boxes -------------------------------------------------

struct EnterCase {
    const char* name;
    const char* box;
    const char* typed;
    const char* shown; // nullptr: refused, the text stays
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failure messages then name the case instead of dumping its bytes.
void PrintTo(const EnterCase& c, std::ostream* os)
{
    *os << c.name;
}
// The fixture already derives from a test class, so the parameter comes in through the separate
// interface.
class CardBoxEnter : public ZhuHuCardWindow, public ::testing::WithParamInterface<EnterCase> { };

TEST_P(CardBoxEnter, NormalisesOrWarnsAndKeepsTheFocus)
{
    const EnterCase& c = GetParam();
    const bool editPanel = QByteArrayView(c.box) == "edtCardID";
    // The two boxes sit on different panels, and a box has to be visible to take the focus.
    click(editPanel ? "btn2" : "btnSearch");
    QLineEdit* card = edit(c.box);
    card->setFocus();
    card->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(card, Qt::Key_Return);
    if (c.shown) {
        EXPECT_TRUE(m_prompt.texts().isEmpty());
        EXPECT_EQ(card->text(), QLatin1String(c.shown));
        if (editPanel) {
            // An accepted number moves the focus on to the note. This is checked for the edit
            // panel's box only.
            EXPECT_EQ(focused(), edit("edtBeiZhu"));
        }
    } else {
        EXPECT_EQ(m_prompt.texts(), QStringList { TfrmZhuHuCard::kBadCardEntryText });
        EXPECT_EQ(card->text(), QString::fromUtf8(c.typed));
        // A refused entry keeps both its text and the focus, so it can be corrected on the spot.
        EXPECT_EQ(focused(), card);
    }
    EXPECT_EQ(storedRows(), 0) << "Enter in a box presses no button";
}

// Accepted numbers keep their low 24 bits: 16777216 is 2^24 and gives 0, while -1 gives 16777215.
// The 20-digit entry exceeds even 64 bits and is refused, not cut down. Empty text is refused as
// well.
INSTANTIATE_TEST_SUITE_P(Boxes, CardBoxEnter,
    ::testing::Values(EnterCase { "ReaderNumber", "edtCardID", "87654321", "0003768241" },
        EnterCase { "Just24BitsPlusOne", "edtCardID", "16777216", "0000000000" },
        EnterCase { "MinusOne", "edtCardID", "-1", "0016777215" }, EnterCase { "Empty", "edtCardID", "", nullptr },
        EnterCase { "Letters", "edtCardID", "12ab", nullptr },
        EnterCase { "Overflow", "edtCardID", "99999999999999999999", nullptr },
        EnterCase { "SearchBoxShort", "edtCardID2", "42", "0000000042" },
        EnterCase { "SearchBoxLetters", "edtCardID2", "abc", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZhuHuCardWindow, EnterMovesRoundTheEditPanel)
{
    click("btn2");
    const char* chain[]
        = { "edtDongHao", "edtDanYuanHao", "edtFangHao", "edtName", "edtDianHua", "edtCardID", "edtBeiZhu" };
    // The card box has to hold a valid number beforehand, or Return would raise the warning there
    // and stop the round.
    edit("edtCardID")->setText(QStringLiteral("5"));
    edit(chain[0])->setFocus();
    for (size_t i = 0; i < std::size(chain); ++i) {
        ASSERT_EQ(focused(), edit(chain[i])) << chain[i];
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    // After the note, the last of the seven boxes, the focus returns to the building.
    EXPECT_EQ(focused(), edit("edtDongHao"));
    EXPECT_EQ(storedRows(), 0);
}

// --- Refusals from the register ---------------------------------------------

TEST_F(ZhuHuCardWindow, RefusalsShowTheRegistersTextsAndChangeNothing)
{
    addCard(QStringLiteral("7"));
    // Gives the card a door in the unit it was registered for. This row is what blocks the
    // deletion and the change of number below.
    addDoor(QStringLiteral("0000000007"), 3, 2, false, true);

    // Typed as 7 the first time and with all 10 digits now, it is still the same card and is
    // refused as taken.
    addCard(QStringLiteral("0000000007"), QStringLiteral("重复"));
    EXPECT_EQ(m_prompt.texts().value(0), kCardTakenText);
    EXPECT_EQ(m_prompt.shown().value(0).buttons, PromptButtons::Abort);
    EXPECT_EQ(edit("edtName")->text(), QStringLiteral("重复")) << "a refused entry stays to be corrected";

    m_prompt.clear();
    selectRow(0);
    click("BitBtn4");
    // The question is asked first and the refusal follows. No answer is queued, so the prompt
    // counts as agreed.
    EXPECT_EQ(m_prompt.texts(), (QStringList { kConfirmDeleteOneText, kCardAuthorisedText }));

    m_prompt.clear();
    selectRow(0);
    // Changing the number of an authorised card is refused just like deleting it, and the stored
    // number stays 7.
    edit("edtCardID")->setText(QStringLiteral("8"));
    click("BitBtn3");
    EXPECT_EQ(m_prompt.texts(), (QStringList { kConfirmEditText, kCardAuthorisedText }));
    EXPECT_EQ(SearchCards(m_db, {}).rows.value(0).CardID, QStringLiteral("0000000007"));

    m_prompt.clear();
    // The room holds a letter o between its digits. It is refused before any question is asked.
    fill(QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1o1"), QStringLiteral("x"), QStringLiteral("9"));
    click("BitBtn2");
    EXPECT_EQ(m_prompt.texts(), QStringList { kBadRoomText });

    m_prompt.clear();
    click("btnSearch");
    child<QCheckBox>("chkDongHao2")->setChecked(true);
    // A numeral written as a Chinese character is no number here, so the search stops with its
    // message and the grid keeps its row.
    edit("edtDongHao2")->setText(QStringLiteral("三"));
    click("btn1");
    EXPECT_EQ(m_prompt.texts(), QStringList { QStringLiteral("栋号条件输入错误,操作终止") });
    EXPECT_EQ(gridRows(), 1) << "nothing searched";
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ZhuHuCardWindow, MassDeletionAsksForYesAndDeletesWhatTheSearchFinds)
{
    addCard(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("3"));
    addCard(QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("3"));
    addCard(QStringLiteral("3"), QStringLiteral("丙"), QStringLiteral("4"));
    click("btnSearch");
    child<QCheckBox>("chkDongHao2")->setChecked(true);
    edit("edtDongHao2")->setText(QStringLiteral("3"));
    click("btn1");
    // Two of the three cards are in building 3. These are the rows the mass deletion has to take,
    // leaving the card in building 4.
    ASSERT_EQ(gridRows(), 2);

    click("btn2");
    auto* mass = child<QCheckBox>("chkDelSearch");
    EXPECT_FALSE(edit("edtConfim")->isVisible());
    mass->setChecked(true);
    EXPECT_TRUE(edit("edtConfim")->isVisible());
    EXPECT_TRUE(child<QLabel>("lbl10")->isVisible());
    // Without a current row the button would do nothing, so one is selected although the deletion
    // covers the whole search.
    selectRow(0);
    m_prompt.clear();
    // The code is case-sensitive: YES brings the code message and no question, and nothing is
    // deleted.
    edit("edtConfim")->setText(QStringLiteral("YES"));
    click("BitBtn4");
    EXPECT_EQ(m_prompt.texts(), QStringList { kConfirmCodeText });
    EXPECT_EQ(storedRows(), 3);

    m_prompt.clear();
    edit("edtConfim")->setText(QStringLiteral("yes"));
    // The typed code only leads to the question; the deletion still needs this Yes.
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    click("BitBtn4");
    EXPECT_EQ(m_prompt.texts(), QStringList { kConfirmDeleteAllText });
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(SearchCards(m_db, {}).rows.value(0).XinMing, QStringLiteral("丙"));
    // The tick is cleared along with the code, so the next click deletes a single card again.
    EXPECT_FALSE(mass->isChecked());
    EXPECT_TRUE(edit("edtConfim")->text().isEmpty()) << "no yes left standing for the next deletion";
}

// --- Bad input ---------------------------------------------------------------

struct InputCase {
    const char* name;
    QString building;
    QString room;
    QString holder;
    QString card;
    QString refusal; // empty: stored as typed
};
void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}
class BadInput : public ZhuHuCardWindow, public ::testing::WithParamInterface<InputCase> { };

TEST_P(BadInput, IsRefusedOrStoredExactlyNeverCrashing)
{
    const InputCase& c = GetParam();
    // The holder's text also goes in as the note, so each unusual string is tried in two columns.
    // The unit is always a valid 1.
    fill(c.building, QStringLiteral("1"), c.room, c.holder, c.card, c.holder);
    click("BitBtn2");
    if (!c.refusal.isEmpty()) {
        // Comparing the whole list shows that the first bad box ends the attempt with a single
        // message.
        EXPECT_EQ(m_prompt.texts(), QStringList { c.refusal });
        EXPECT_EQ(storedRows(), 0);
        return;
    }
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'|').toStdString();
    const auto rows = SearchCards(m_db, {}).rows;
    ASSERT_EQ(rows.size(), 1) << "the table is intact";
    // Compared in full, so text that was cut short, escaped or re-encoded on its way to the table
    // would fail.
    EXPECT_EQ(rows.first().XinMing, c.holder);
    EXPECT_EQ(rows.first().BeiZhu, c.holder);
    EXPECT_EQ(cell(0, 3), c.holder);

    // The same text as a search condition finds the row, matched as typed.
    click("btnSearch");
    child<QCheckBox>("chkName2")->setChecked(true);
    edit("edtName2")->setText(c.holder);
    click("btn1");
    EXPECT_EQ(gridRows(), 1);
}

// The first five cases are refused; 99999999999, for one, is beyond a 32-bit integer. An empty
// refusal means the entry has to be stored. The quotes would end an SQL literal if pasted into a
// statement, % and _ are LIKE wildcards, the emoji takes two UTF-16 units, and the longest name is
// 30,000 bytes in UTF-8. A room of 16777216 is accepted although it exceeds 24 bits.
INSTANTIATE_TEST_SUITE_P(Entries, BadInput,
    ::testing::Values(InputCase { "EmptyBuilding", QString(), QStringLiteral("1"), QStringLiteral("a"),
                          QStringLiteral("1"), kBadBuildingText },
        InputCase { "LettersInRoom", QStringLiteral("1"), QStringLiteral("abc"), QStringLiteral("a"),
            QStringLiteral("1"), kBadRoomText },
        InputCase { "OverflowingBuilding", QStringLiteral("99999999999"), QStringLiteral("1"), QStringLiteral("a"),
            QStringLiteral("1"), kBadBuildingText },
        InputCase {
            "EmptyCard", QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a"), QString(), kBadCardText },
        InputCase { "LettersCard", QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("x1"),
            kBadCardText },
        InputCase { "RoomPast24Bits", QStringLiteral("1"), QStringLiteral("16777216"), QStringLiteral("a"),
            QStringLiteral("16777216"), QString() },
        InputCase { "Quotes", QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("O'Brien\"); drop table ZhuHuCard; --"), QStringLiteral("2"), QString() },
        InputCase { "Wildcards", QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100%_!"),
            QStringLiteral("3"), QString() },
        InputCase { "Emoji", QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("张😀三"), QStringLiteral("4"),
            QString() },
        InputCase { "TenThousandCharacters", QStringLiteral("1"), QStringLiteral("1"), QString(10000, QChar(u'名')),
            QStringLiteral("5"), QString() }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk::test
