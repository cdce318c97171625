#include "directory/ui/FormXiaoQuMing.h"
#include "directory/ui/FormZhuHuXinXi.h"

#include "cards/CardRegister.h"
#include "directory/CommunityNames.h"
#include "directory/Residents.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace desk::test {
using namespace Qt::StringLiterals;
namespace {

// Door host 1-1 behind converter 5 and 2-1 behind converter 7.
class DirectoryWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 5));
        ASSERT_TRUE(m_desk.addDoorHost(2, 1, 7));
        m_desk.prompt().clear();
    }
    void TearDown() override { m_window.reset(); }

    template <typename W> W& open(std::unique_ptr<W> window)
    {
        W& w = *window;
        m_window = std::move(window);
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return w;
    }
    template <typename T> T* child(const char* name) const
    {
        T* w = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void clickRow(const char* grid, int row)
    {
        auto* view = child<QTableView>(grid);
        view->scrollTo(view->model()->index(row, 0));
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 1)).center());
    }
    QStringList gridRows(const char* grid) const
    {
        const QAbstractItemModel* model = child<QTableView>(grid)->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            out << cells.join(u'|');
        }
        return out;
    }
    QStringList communities()
    {
        QStringList out;
        for (const CommunityName& row : ListCommunityNames(m_desk.db()).rows)
            out << row.XiaoQuMing + QLatin1Char('@') + QString::number(row.DongHao);
        return out;
    }
    void addName(const char* name, int building)
    {
        ASSERT_TRUE(UpdateCommunityName(m_desk.db(), QString::fromUtf8(name), QString::number(building)).ok);
    }
    void addResident(int building, int unit, int room, const QString& name)
    {
        ResidentInput r;
        r.DongHao = building;
        r.DanYuanHao = unit;
        r.FangHao = room;
        r.XinMing = name;
        r.YiDongDianHua = QStringLiteral("13900001111");
        ASSERT_TRUE(AddResident(m_desk.db(), r).ok);
    }
    SqlRows residents() { return QueryResidents(m_desk.db()); }

    testkit::TestDesk m_desk;
    std::unique_ptr<QWidget> m_window;
};

// Community names -----------------------------------------------------------

TEST_F(DirectoryWindows, CommunityNamesOpenEmptyListSortedAndCopyTheClickedRow)
{
    addName("南苑", 3);
    addName("北苑", 12);
    addName("北苑", 2);
    open(std::make_unique<TFormXiaoQuMing>(m_desk.context()));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("小区名称"));
    EXPECT_TRUE(child<QLineEdit>("edt1")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("edt2")->text().isEmpty());
    const QStringList rows = gridRows("dbgrdXiaoQu");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).endsWith(QStringLiteral("|北苑|2")));
    EXPECT_TRUE(rows.at(1).endsWith(QStringLiteral("|北苑|12")));
    EXPECT_TRUE(rows.at(2).endsWith(QStringLiteral("|南苑|3")));
    testkit::saveWindowShot(*m_window, QStringLiteral("xiaoquming"));

    clickRow("dbgrdXiaoQu", 2);
    EXPECT_EQ(child<QLineEdit>("edt1")->text(), QStringLiteral("南苑"));
    EXPECT_EQ(child<QLineEdit>("edt2")->text(), QStringLiteral("3"));
    // Keys move the copy too.
    QTest::keyClick(child<QTableView>("dbgrdXiaoQu"), Qt::Key_Up);
    EXPECT_EQ(child<QLineEdit>("edt2")->text(), QStringLiteral("12"));
}

TEST_F(DirectoryWindows, CommunityGridTakingTheFocusKeepsWhatWasTyped)
{
    addName("南苑", 3);
    open(std::make_unique<TFormXiaoQuMing>(m_desk.context()));
    child<QLineEdit>("edt1")->setText(QStringLiteral("北苑"));
    child<QLineEdit>("edt2")->setText(QStringLiteral("4"));
    child<QTableView>("dbgrdXiaoQu")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(child<QLineEdit>("edt1")->text(), QStringLiteral("北苑"));
    EXPECT_EQ(child<QLineEdit>("edt2")->text(), QStringLiteral("4"));
}

TEST_F(DirectoryWindows, CommunityUpdateRenamesTheBuildingAndEmptiesTheFields)
{
    addName("南苑", 3);
    open(std::make_unique<TFormXiaoQuMing>(m_desk.context()));
    clickRow("dbgrdXiaoQu", 0);
    child<QLineEdit>("edt1")->setText(QStringLiteral("东苑 'A' 100%🌳"));
    click("btnUpdate");
    EXPECT_EQ(communities(), QStringList({ QStringLiteral("东苑 'A' 100%🌳@3") }));
    EXPECT_TRUE(child<QLineEdit>("edt1")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("edt2")->text().isEmpty());
    EXPECT_EQ(gridRows("dbgrdXiaoQu").size(), 1);

    // Enter in the building box does "更新" as well.
    child<QLineEdit>("edt1")->setText(QStringLiteral("西苑"));
    child<QLineEdit>("edt2")->setFocus();
    QTest::keyClicks(child<QLineEdit>("edt2"), QStringLiteral("4"));
    QTest::keyClick(child<QLineEdit>("edt2"), Qt::Key_Return);
    EXPECT_EQ(communities().size(), 2);
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
}

TEST_F(DirectoryWindows, CommunityBuildingThatIsNoIntegerIsRefusedWithAWarning)
{
    addName("南苑", 3);
    open(std::make_unique<TFormXiaoQuMing>(m_desk.context()));
    for (const char* button : { "btnUpdate", "btnDelete" }) {
        m_desk.prompt().clear();
        child<QLineEdit>("edt1")->setText(QStringLiteral("北苑"));
        child<QLineEdit>("edt2")->setText(QStringLiteral("3号楼"));
        click(button);
        ASSERT_EQ(m_desk.prompt().shown().size(), 1) << button;
        EXPECT_EQ(m_desk.prompt().shown().front().icon, PromptIcon::Warning);
        EXPECT_TRUE(m_desk.prompt().texts().front().startsWith(kBadBuildingText));
        EXPECT_TRUE(m_desk.prompt().texts().front().contains(QStringLiteral("3号楼")));
        EXPECT_EQ(communities(), QStringList({ QStringLiteral("南苑@3") }));
    }
}

TEST_F(DirectoryWindows, CommunityDeleteAsksAndNoKeepsEverything)
{
    addName("南苑", 3);
    addName("北苑", 4);
    open(std::make_unique<TFormXiaoQuMing>(m_desk.context()));
    clickRow("dbgrdXiaoQu", 1);
    ASSERT_EQ(child<QLineEdit>("edt2")->text(), QStringLiteral("3"));

    m_desk.prompt().setNextAnswer(PromptAnswer::No);
    click("btnDelete");
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown().front().text, QStringLiteral("确认删除记录？(Y/N)"));
    EXPECT_EQ(m_desk.prompt().shown().front().buttons, PromptButtons::YesNo);
    EXPECT_EQ(communities().size(), 2);
    EXPECT_EQ(child<QLineEdit>("edt2")->text(), QStringLiteral("3"));

    m_desk.prompt().setNextAnswer(PromptAnswer::Yes);
    click("btnDelete");
    EXPECT_EQ(communities(), QStringList({ QStringLiteral("北苑@4") }));
    EXPECT_TRUE(child<QLineEdit>("edt2")->text().isEmpty());

    // With the grid empty "删除" does nothing at all.
    ASSERT_TRUE(DeleteCommunityName(m_desk.db(), QStringLiteral("4")).ok);
    m_window.reset();
    open(std::make_unique<TFormXiaoQuMing>(m_desk.context()));
    m_desk.prompt().clear();
    child<QLineEdit>("edt2")->setText(QStringLiteral("4"));
    click("btnDelete");
    EXPECT_TRUE(m_desk.prompt().shown().isEmpty());
}

// Residents -----------------------------------------------------------------

TEST_F(DirectoryWindows, ResidentsOpenEmptyUntilFind)
{
    addResident(1, 1, 101, QStringLiteral("甲"));
    open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("住户信息"));
    EXPECT_EQ(child<QLabel>("Idx")->text(), QStringLiteral("-1"));
    EXPECT_EQ(child<QLabel>("lblMode")->text(), QStringLiteral("执行操作: 查询"));
    EXPECT_EQ(child<QPushButton>("btnQuery")->text(), QStringLiteral("查找"));
    int x = -1;
    for (const char* name : { "btnAdd", "btnModify", "btnDelete", "btnQuery", "btnClear", "btnExit" }) {
        const int at = child<QPushButton>(name)->x();
        EXPECT_GT(at, x) << name << " out of order";
        x = at;
    }
    EXPECT_TRUE(gridRows("dbgrdList").isEmpty());
    EXPECT_FALSE(child<QSpinBox>("seSwitchIdx")->isEnabled());
    click("btnQuery");
    EXPECT_EQ(gridRows("dbgrdList"), QStringList({ QStringLiteral("5|1|1|101|甲||13900001111|") }));
}

TEST_F(DirectoryWindows, ResidentAddTakesTheUnitsConverterAndTheToolRowGivesWayWhilePending)
{
    open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    child<QSpinBox>("seDongHao")->setValue(2);
    child<QSpinBox>("seDanYuanHao")->setValue(1);
    child<QSpinBox>("seFangHao")->setValue(201);
    const QString longName(10000, QChar(0x738B));
    child<QLineEdit>("edtHuZhuXingMing")->setText(longName);
    child<QLineEdit>("edtBeiZhu")->setText(QStringLiteral("O'Neil \"50%\" 🏠"));
    child<QLineEdit>("edtCardID")->setText(QStringLiteral("1234"));
    click("btnAdd");
    EXPECT_FALSE(child<QPushButton>("btnAdd")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnQuery")->isVisible());
    EXPECT_TRUE(child<QPushButton>("btnExecute")->isVisible());
    EXPECT_TRUE(child<QPushButton>("btnExit")->isVisible());
    EXPECT_EQ(child<QLabel>("lblMode")->text(), QStringLiteral("执行操作: 增加"));
    click("btnExecute");
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'\n').toStdString();
    EXPECT_EQ(child<QSpinBox>("seSwitchIdx")->value(), 7);
    const SqlRows rows = residents();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("SwitchIdx")).toInt(), 7);
    EXPECT_EQ(rows.value(0, QStringLiteral("XinMing")).toString(), longName);
    EXPECT_EQ(rows.value(0, QStringLiteral("BeiZhu")).toString(), QStringLiteral("O'Neil \"50%\" 🏠"));
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0000001234"));
    EXPECT_EQ(gridRows("dbgrdList").size(), 1);

    click("btnCancel");
    EXPECT_TRUE(child<QPushButton>("btnAdd")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnExecute")->isVisible());
}

TEST_F(DirectoryWindows, ResidentGridTakingTheFocusKeepsWhatWasTyped)
{
    addResident(1, 1, 101, QStringLiteral("甲"));
    open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    click("btnQuery");
    click("btnClear");
    click("btnAdd");
    child<QSpinBox>("seFangHao")->setValue(102);
    child<QLineEdit>("edtHuZhuXingMing")->setText(QStringLiteral("乙"));
    child<QTableView>("dbgrdList")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(child<QLineEdit>("edtHuZhuXingMing")->text(), QStringLiteral("乙"));
    EXPECT_EQ(child<QSpinBox>("seFangHao")->value(), 102);
    EXPECT_EQ(child<QLabel>("Idx")->text(), QStringLiteral("-1"));
}

TEST_F(DirectoryWindows, ResidentOfAUnitWithoutDoorHostIsRefused)
{
    open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    child<QSpinBox>("seDongHao")->setValue(9);
    child<QSpinBox>("seDanYuanHao")->setValue(1);
    click("btnAdd");
    click("btnExecute");
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().texts().front(), kNoUnitHostText);
    EXPECT_TRUE(residents().isEmpty());
}

TEST_F(DirectoryWindows, ResidentModifyLoadsTheKeyedRowAndWritesOnlyIt)
{
    addResident(1, 1, 101, QStringLiteral("甲"));
    addResident(1, 1, 102, QStringLiteral("乙"));
    addResident(2, 1, 201, QStringLiteral("丙"));
    open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    click("btnQuery");
    ASSERT_EQ(gridRows("dbgrdList").size(), 3);
    const qint64 second = residents().value(1, QStringLiteral("Idx")).toLongLong();

    // The key follows the current row by keys, and the fields follow it.
    clickRow("dbgrdList", 0);
    QTest::keyClick(child<QTableView>("dbgrdList"), Qt::Key_Down);
    EXPECT_EQ(child<QLabel>("Idx")->text(), QString::number(second));
    EXPECT_EQ(child<QLineEdit>("edtHuZhuXingMing")->text(), QStringLiteral("乙"));
    EXPECT_EQ(child<QSpinBox>("seFangHao")->value(), 102);

    // The host of 1-1 moved to converter 9 since the row was saved.
    ASSERT_TRUE(m_desk.exec(QStringLiteral("update DoorIP set IPAddr = 9 where DongHao = 1 and DanYuanHao = 1")));
    click("btnModify");
    EXPECT_EQ(gridRows("dbgrdList").size(), 1);
    EXPECT_EQ(child<QLineEdit>("edtHuZhuXingMing")->text(), QStringLiteral("乙"));
    child<QLineEdit>("edtHuZhuXingMing")->setText(QStringLiteral("乙改"));
    click("btnExecute");
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'\n').toStdString();
    EXPECT_EQ(child<QLabel>("Idx")->text(), QString::number(second));
    EXPECT_EQ(child<QSpinBox>("seSwitchIdx")->value(), 9);

    const SqlRows rows = residents();
    QStringList names;
    for (qsizetype i = 0; i < rows.size(); ++i)
        names << rows.value(i, QStringLiteral("XinMing")).toString() + QLatin1Char('@')
                + rows.value(i, QStringLiteral("SwitchIdx")).toString();
    EXPECT_EQ(names, QStringList({ u"甲@5"_s, u"乙改@9"_s, u"丙@7"_s }));
}

TEST_F(DirectoryWindows, ResidentDeleteErasesTheKeyedRowOnceOnly)
{
    addResident(1, 1, 101, QStringLiteral("甲"));
    addResident(1, 1, 102, QStringLiteral("乙"));
    open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    click("btnQuery");
    clickRow("dbgrdList", 1);
    click("btnDelete");
    click("btnExecute");
    ASSERT_EQ(residents().size(), 1);
    EXPECT_EQ(residents().value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("甲"));
    EXPECT_EQ(child<QLabel>("Idx")->text(), QStringLiteral("-1"));
    // A second "执行" in delete mode names no row: refused, nothing erased.
    click("btnExecute");
    EXPECT_EQ(residents().size(), 1);
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
}

TEST_F(DirectoryWindows, ResidentsOpenOnAFlatShowItsResidentOrReadyForAdd)
{
    addResident(1, 1, 101, QStringLiteral("张伟"));
    addResident(1, 1, 102, QStringLiteral("李娜"));
    addResident(2, 1, 201, QStringLiteral("王芳"));
    auto& window = open(std::make_unique<TFormZhuHuXinXi>(m_desk.context()));
    window.presetFlat(1, 1, 102);
    // The residents of the unit's converter, the flat's resident current.
    EXPECT_EQ(gridRows("dbgrdList").size(), 2);
    EXPECT_EQ(child<QLineEdit>("edtHuZhuXingMing")->text(), QStringLiteral("李娜"));
    EXPECT_EQ(child<QLabel>("Idx")->text(), residents().value(1, QStringLiteral("Idx")).toString());
    testkit::saveWindowShot(*m_window, QStringLiteral("zhuhuxinxi"));

    window.presetFlat(2, 1, 202);
    EXPECT_EQ(child<QLabel>("Idx")->text(), QStringLiteral("-1"));
    EXPECT_EQ(child<QSpinBox>("seDongHao")->value(), 2);
    EXPECT_EQ(child<QSpinBox>("seFangHao")->value(), 202);
    EXPECT_EQ(child<QSpinBox>("seSwitchIdx")->value(), 7);
    EXPECT_TRUE(child<QLineEdit>("edtHuZhuXingMing")->text().isEmpty());
}

} // namespace
} // namespace desk::test
