/*
 * Drives the batch card window through its own boxes and buttons against a test desk with
 * simulated door hosts, then checks the grids, the prompts, the database and the cards the hosts
 * end up holding. The fixture prepares one unit's cards and opens the window on that unit; a test
 * changes boxes, clicks and compares. Whatever answers a question, be it a queued prompt answer,
 * the timer for the modal unit dialog or the chosen file name, has to be in place before the click
 * that raises it. The last test asks the unit dialog on its own.
 */
#include "cards/ui/TfrmBatchCard.h"

#include "cards/CardCsv.h"
#include "shell/Gbk.h"
#include "sim/DoorSim.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"
#include "widgets/InputDongHao.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace desk {
namespace {

using testkit::TestDesk;

// Answers the next unit dialog with these texts (or cancels it).
void answerUnitDialog(const QString& building, const QString& unit, bool ok = true)
{
    // The dialog blocks its caller, so the answer is posted first and runs once the dialog's own
    // event loop spins. Call this before the click that opens the dialog. The texts are captured
    // by value because this function has returned by then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<TFormInputDongHao*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda; the test that posted the answer runs on.
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("edtDongHao"))->setText(building);
        dialog->findChild<QLineEdit*>(QStringLiteral("edtDanYuanHao"))->setText(unit);
        dialog->findChild<QPushButton*>(ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"))->click();
    });
}

// The batch window for unit 1-1 behind converter 1, its neighbour 1-2 on
// the same bus, doorsim on loopback.
class BatchCardWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 1));
        ASSERT_TRUE(m_desk.addDoorHost(1, 2, 1));
        // Cards 0000000100 to 0000000105 go to rooms 101 to 106, held by 住户0 to 住户5.
        for (int i = 0; i < 6; ++i) {
            const QString id = QStringLiteral("00000001%1").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, "
                                                   "XinMing, DianHua) values (1, 1, :f, :c, :n, '13900000000')"),
                { { QStringLiteral("f"), 101 + i }, { QStringLiteral("c"), id },
                    { QStringLiteral("n"), QStringLiteral("住户%1").arg(i) } }));
            // Only i = 5 gets DelFlag 1, which gives five authorised rows and one withdrawn.
            // DownloadFlag alternates: 101, 103 and 105 start as downloaded, 100, 102 and 104 do
            // not.
            ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                                   "DownloadFlag) values (:c, 1, 1, :d, :f)"),
                { { QStringLiteral("c"), id }, { QStringLiteral("d"), i == 5 ? 1 : 0 },
                    { QStringLiteral("f"), i % 2 } }));
        }
        open(1, 1);
    }

    void open(int building, int unit)
    {
        m_window = std::make_unique<TfrmBatchCard>(m_desk.context(), building, unit);
        // Takes the place of the file dialog. The lambda reads m_file when it is called, so a test
        // may set the path after the window is open, as long as it does so before clicking import
        // or export.
        m_window->setFileChooser([this](bool, const QString&, const QString&) { return m_file; });
        m_window->show();
    }

    template <typename T> T* child(const char* name) const
    {
        T* w = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QTableWidget* grid(const char* name) const { return child<QTableWidget>(name); }
    void enterCard(const QString& text)
    {
        QLineEdit* box = edit("edtCardID");
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Declared before the window so that it is destroyed after it: the window is built on this
    // desk's context.
    TestDesk m_desk { { .doorsim = true } };
    std::unique_ptr<TfrmBatchCard> m_window;
    QString m_file;
};

TEST_F(BatchCardWindow, ShowsTheUnitsListsAndTakesCards)
{
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 5);
    EXPECT_EQ(grid("dbgrdh1")->rowCount(), 1);
    EXPECT_EQ(child<QLabel>("lblTotal")->text(), QStringLiteral("5"));

    // A registered card shows its holder; an unknown one the register panel.
    enterCard(QStringLiteral("777"));
    // Card 777 has no ZhuHuCard row, yet it joins the authorised list at once, as the last row and
    // in its 10-digit form.
    EXPECT_TRUE(child<QWidget>("pnlCardReg")->isVisible());
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 6);
    EXPECT_EQ(grid("dbgrdh2")->item(5, 0)->text(), QStringLiteral("0000000777"));
    // 100 is padded to 0000000100, the card of the first holder set up by the fixture.
    enterCard(QStringLiteral("100"));
    EXPECT_EQ(child<QLabel>("rzstspnName")->text(), QStringLiteral("住户0"));
    EXPECT_FALSE(child<QWidget>("pnlCardReg")->isVisible());
    testkit::saveWindowShot(*m_window, QStringLiteral("batch-card"));
}

// Typed boxes do not move the lists: until "刷新" nothing acts on them.
TEST_F(BatchCardWindow, ChangedBoxesDisableTheListsUntilRefresh)
{
    edit("edtDanYuanHao")->setText(QStringLiteral("2"));
    EXPECT_FALSE(button("rzbtbtnDownload")->isEnabled());
    EXPECT_FALSE(button("rzbtbtn1")->isEnabled());
    EXPECT_FALSE(edit("edtCardID")->isEnabled());
    // An empty unit box is refused on refresh, and the lists stay on the unit they were loaded
    // for.
    edit("edtDanYuanHao")->clear();
    button("btn2")->click();
    EXPECT_EQ(m_desk.prompt().texts().value(0), kBatchBadUnitText);
    EXPECT_EQ(m_window->lists().unit(), (DoorUnit { 1, 1 }));

    edit("edtDanYuanHao")->setText(QStringLiteral("2"));
    button("btn2")->click();
    EXPECT_EQ(m_window->lists().unit(), (DoorUnit { 1, 2 }));
    EXPECT_TRUE(button("rzbtbtnDownload")->isEnabled());
    // No card was authorised for unit 1-2, so a refresh that really moved the lists leaves the
    // grid empty.
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 0);
}

TEST_F(BatchCardWindow, DownloadWithClearLeavesTheHostWithTheUnitsCards)
{
    // 999 belongs to no row of the unit, so it can only disappear if the host is cleared before
    // the cards go down.
    m_desk.host(1, 1)->cards = { 999 };
    child<QRadioButton>("rbFilter1")->setChecked(true);
    child<QCheckBox>("chkClearAll")->setChecked(true);
    button("rzbtbtnDownload")->click();
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'|').toStdString();
    // All five authorised cards arrive, including 101 and 103, whose download flag was already
    // set. The withdrawn 105 stays out.
    EXPECT_EQ(m_desk.host(1, 1)->cards, (QSet<quint32> { 100, 101, 102, 103, 104 }));
    // The neighbour shares the bus, so this shows that the run reached only the host it was meant
    // for.
    EXPECT_TRUE(m_desk.host(1, 2)->cards.isEmpty());
    EXPECT_EQ(child<QLabel>("lblSucc")->text(), QStringLiteral("5"));
    for (const CardDoorRow& row : m_window->lists().authorised())
        EXPECT_TRUE(row.downloadFlag) << row.cardId.toStdString();
    // The checks follow the click directly, so the whole download has to be over when click()
    // returns.
    EXPECT_FALSE(m_window->busy());
}

// "导出" answered with empty boxes exports the estate only when confirmed
// and leaves the window's unit as it was.
TEST_F(BatchCardWindow, ExportWithEmptyAnswersKeepsTheUnit)
{
    // The name is given without a suffix; the checks below expect the window to add .csv to it.
    m_file = m_desk.path(QStringLiteral("all"));
    m_desk.prompt().setNextAnswer(PromptAnswer::No);
    answerUnitDialog({}, {});
    button("btnExport")->click();
    EXPECT_EQ(m_desk.prompt().texts().value(0), QStringLiteral("要导出所有的用户记录吗？"));
    EXPECT_FALSE(QFile::exists(m_file + QStringLiteral(".csv")));
    EXPECT_EQ(edit("edtDongHao")->text(), QStringLiteral("1"));
    EXPECT_EQ(edit("edtDanYuanHao")->text(), QStringLiteral("1"));
    EXPECT_TRUE(button("rzbtbtnDownload")->isEnabled());

    // Empties the recorded texts so that the indexes used below count from this export's first
    // prompt.
    m_desk.prompt().clear();
    answerUnitDialog(QStringLiteral("1"), QStringLiteral("x"));
    button("btnExport")->click();
    EXPECT_EQ(m_desk.prompt().texts().value(0), QStringLiteral("栋号，单元号输入错误．操作终止"));

    m_desk.prompt().clear();
    // No prompt answer is queued here, and the export still goes through: an unscripted question
    // counts as agreed. Text 0 is the question about exporting everything, text 1 the closing
    // message.
    answerUnitDialog({}, {});
    button("btnExport")->click();
    EXPECT_TRUE(QFile::exists(m_file + QStringLiteral(".csv")));
    EXPECT_EQ(m_desk.prompt().texts().value(1), kCsvDoneText);

    // An existing file is replaced only on Yes.
    m_desk.prompt().clear();
    // Answers are used in the order they were queued: Yes to exporting everything, then No to
    // replacing the file the previous export left.
    m_desk.prompt().setNextAnswer(PromptAnswer::Yes);
    m_desk.prompt().setNextAnswer(PromptAnswer::No);
    answerUnitDialog({}, {});
    button("btnExport")->click();
    EXPECT_TRUE(m_desk.prompt().texts().value(1).startsWith(QStringLiteral("文件已经存在，覆盖文件吗？")));
    // Two texts mean that the closing message never came, so the export stopped at the second
    // question.
    EXPECT_EQ(m_desk.prompt().texts().size(), 2);
}

TEST_F(BatchCardWindow, ImportIntoAnotherUnitShowsThatUnit)
{
    m_file = m_desk.path(QStringLiteral("in.csv"));
    QFile f(m_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first line is taken as the header whatever it says. In the rows that follow, building,
    // unit, room and card are filled, while holder, phone and expiry stay empty.
    f.write(QByteArray("x\r\n1,2,201,500,,,\r\n1,2,202,501,,,\r\n"));
    // Closing flushes the buffered bytes, so the import finds the complete file on disk.
    f.close();
    answerUnitDialog(QStringLiteral("1"), QStringLiteral("2"));
    button("btnImport")->click();
    // Another prompt comes before the closing message, hence index 1.
    EXPECT_EQ(m_desk.prompt().texts().value(1), kCsvDoneText) << m_desk.prompt().texts().join(u'|').toStdString();
    EXPECT_EQ(m_window->lists().unit(), (DoorUnit { 1, 2 }));
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 2);
    EXPECT_EQ(edit("edtDanYuanHao")->text(), QStringLiteral("2"));
}

TEST_F(BatchCardWindow, DeleteUnitAsksAndReadBackBringsTheHostsCardsBack)
{
    // The queued No covers the first attempt only. The second has no scripted answer and so counts
    // as agreed.
    m_desk.prompt().setNextAnswer(PromptAnswer::No);
    answerUnitDialog(QStringLiteral("1"), QStringLiteral("1"));
    button("btnDeleteUnit")->click();
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 5);
    answerUnitDialog(QStringLiteral("1"), QStringLiteral("1"));
    button("btnDeleteUnit")->click();
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 0);
    // The withdrawn row goes as well, not just the authorised ones.
    EXPECT_EQ(grid("dbgrdh1")->rowCount(), 0);

    // The host still holds two of the unit's cards: "上传" lists them again.
    m_desk.prompt().clear();
    m_desk.host(1, 1)->cards = { 100, 101 };
    button("btnUpload")->click();
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 2);
    EXPECT_EQ(m_desk.prompt().texts().size(), 1) << "the read-back's result message";
    EXPECT_NE(child<QCheckBox>("chkClearExisting"), nullptr);
    EXPECT_NE(button("btnCompare"), nullptr);
}

// As an office does it: a unit's 1,000 cards from a spreadsheet's UTF-8 file
// into unit 1-2, down to its host, and out again to a file with the columns.
TEST_F(BatchCardWindow, SpreadsheetFileReachesTheHostAndComesBackOut)
{
    m_file = m_desk.path(QStringLiteral("sheet.csv"));
    QByteArray sheet = QByteArray("\xEF\xBB\xBF") + kCardCsvHeader.toUtf8() + "\r\n";
    // The 1,000 rows have distinct cards 20000 to 20999 but share 30 rooms. For i = 42 the row
    // reads room 113 (101 + 12), card 20042 and phone 13800000042.
    for (int i = 0; i < 1000; ++i)
        sheet += QStringLiteral("1,2,%1,%2,住户%3,1380000%4,2030/1/1\r\n")
                     .arg(101 + i % 30)
                     .arg(20000 + i)
                     .arg(i)
                     .arg(i, 4, 10, QLatin1Char('0'))
                     .toUtf8();
    QFile f(m_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sheet);
    f.close();
    answerUnitDialog(QStringLiteral("1"), QStringLiteral("2"));
    button("btnImport")->click();
    ASSERT_EQ(grid("dbgrdh2")->rowCount(), 1000) << m_desk.prompt().texts().join(u'|').toStdString();

    m_desk.prompt().clear();
    button("rzbtbtnDownload")->click();
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'|').toStdString();
    EXPECT_EQ(m_desk.host(1, 2)->cards.size(), 1000);
    // Both hosts are on one bus, so an empty neighbour shows that the cards were addressed to unit
    // 1-2 alone.
    EXPECT_TRUE(m_desk.host(1, 1)->cards.isEmpty());
    EXPECT_EQ(child<QLabel>("lblSucc")->text(), QStringLiteral("1000"));

    // Read back, replacing the unit's list with what the host holds: the
    // same 1,000 cards, all downloaded.
    m_window->findChild<QCheckBox*>(QStringLiteral("chkClearExisting"))->setChecked(true);
    m_desk.prompt().clear();
    button("btnUpload")->click();
    EXPECT_EQ(grid("dbgrdh2")->rowCount(), 1000) << m_desk.prompt().texts().join(u'|').toStdString();
    // Asks the database itself, so the flags are checked as stored and not just as the grid shows
    // them.
    EXPECT_EQ(m_desk.db()
                  .Query(QStringLiteral("select count(*) from CardidNDoor where DongHao = 1 and DanYuanHao = 2 "
                                        "and DelFlag = 0 and DownloadFlag <> 0"))
                  .rows.value(0)
                  .value(0)
                  .toInt(),
        1000);

    // This name already ends in .csv and is used as it is, without a second suffix.
    m_file = m_desk.path(QStringLiteral("back.csv"));
    answerUnitDialog(QStringLiteral("1"), QStringLiteral("2"));
    button("btnExport")->click();
    QFile back(m_file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = back.readAll().split('\n');
    // One header, 1,000 rows and the empty piece that split leaves after the final line break make
    // 1,002.
    ASSERT_EQ(lines.size(), 1002);
    // The import was UTF-8, the export is GBK. The card comes back with 10 digits and 2030/1/1 as
    // 2030/01/01. Splitting at the line feed leaves the carriage return on the line.
    EXPECT_EQ(lines[1], toGbk(QStringLiteral("1,2,101,0000020000,住户0,13800000000,2030/01/01\r")));
}

TEST(InputDongHao, CancelReturnsNothingWhateverWasTyped)
{
    // The same texts are typed in both rounds, so only the button pressed decides whether ask()
    // returns a value.
    for (const bool ok : { true, false }) {
        // ask() blocks until the dialog closes, so its answer has to be posted first.
        answerUnitDialog(QStringLiteral("3"), QStringLiteral("4"), ok);
        const auto answer = TFormInputDongHao::ask(nullptr, QStringLiteral("导入数据到单元"), {}, {});
        EXPECT_EQ(answer.has_value(), ok);
        if (answer) {
            EXPECT_EQ(answer->building, QStringLiteral("3"));
            EXPECT_EQ(answer->unit, QStringLiteral("4"));
        }
    }
}

} // namespace
} // namespace desk
