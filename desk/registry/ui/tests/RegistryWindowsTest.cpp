#include "registry/ui/FormDoorIP.h"
#include "registry/ui/FrmSwitchIP.h"

#include "context/DeskContext.h"
#include "data/DataModule.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "operators/Operators.h"
#include "registry/ConverterRegister.h"
#include "registry/DoorHostRegister.h"
#include "registry/RegistryChanged.h"
#include "registry/UnitAddress.h"
#include "shell/LogFile.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "testkit/FakeService.h"
#include "testkit/ScriptedPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

// A station's context over a scratch database and a fake link, with two door
// hosts behind converters 5 and 7.
class RegistryWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
        ASSERT_TRUE(AddDoorHost(m_db, { 5, 12, 1, QStringLiteral("东门") }).ok());
        ASSERT_TRUE(AddDoorHost(m_db, { 7, 12, 2, QString() }).ok());
        m_settings.setConverterIp({ 127, 0, 9, 200 });
        m_operator.OptLevel = 3;
    }
    void TearDown() override
    {
        m_window.reset();
        installPrompt(nullptr);
    }

    template <typename W> W& open(std::unique_ptr<W> window)
    {
        W& w = *window;
        m_window = std::move(window);
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return w;
    }
    TFormDoorIP& openDoorHosts() { return open(std::make_unique<TFormDoorIP>(m_context)); }
    TfrmSwitchIP& openConverters(int level, bool picker = false)
    {
        return open(std::make_unique<TfrmSwitchIP>(m_context, level, picker));
    }

    template <typename T> T* child(const char* name) const
    {
        T* w = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void clickRow(int row)
    {
        auto* grid = child<QTableView>("dbgrdList");
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    int gridRows() const { return child<QTableView>("dbgrdList")->model()->rowCount(); }
    QString cell(int row, int column) const
    {
        auto* model = child<QTableView>("dbgrdList")->model();
        return model->data(model->index(row, column)).toString();
    }
    QString key() const { return child<QLabel>("Idx")->text(); }
    void setHost(int dongHao, int danYuanHao, int converter, const QString& remark)
    {
        child<QSpinBox>("seDongHao")->setValue(dongHao);
        child<QSpinBox>("seDanYuanHao")->setValue(danYuanHao);
        child<QSpinBox>("seConverter")->setValue(converter);
        child<QLineEdit>("edtBeiZhu")->setText(remark);
    }
    QString hosts()
    {
        QStringList out;
        const SqlRows rows
            = m_db.Query(QStringLiteral("select IPAddr, DongHao, DanYuanHao, BeiZhu from DoorIP order by Idx"));
        for (const QVariantList& row : rows.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << cells.join(u'|');
        }
        return out.join(u';');
    }
    QString idxOf(int dongHao, int danYuanHao)
    {
        return m_db
            .Query(QStringLiteral("select Idx from DoorIP where DongHao = :D and DanYuanHao = :U"),
                { { QStringLiteral("D"), dongHao }, { QStringLiteral("U"), danYuanHao } })
            .value(0, QStringLiteral("Idx"))
            .toString();
    }

    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;
    TssnRWLogFile m_opLog { m_dir.filePath(QStringLiteral("Log")) };
    TssnRWLogFile m_debugLog { m_dir.filePath(QStringLiteral("Debug")) };
    TDataModule1 m_db { &m_opLog };
    testkit::FakeService m_service;
    DeviceLink m_link { &m_service, nullptr };
    AckWait m_ackWait { m_link };
    SystemInfo m_settings;
    StationOptions m_options;
    SignedInOperator m_operator;
    ConsoleWork m_work;
    RegistryChanged m_changes;
    DeskContext m_context { m_db, m_link, m_ackWait, m_opLog, m_debugLog, m_settings, m_options, m_operator, m_work,
        m_changes };
    std::unique_ptr<QDialog> m_window;
};

TEST_F(RegistryWindows, DoorHostsOpenEmptyWithTheFocusOnTheBuildingNumber)
{
    TFormDoorIP& w = openDoorHosts();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("单元管理"));
    EXPECT_EQ(child<QLabel>("lblMode")->text(), QStringLiteral("执行功能：查询"));
    EXPECT_EQ(gridRows(), 0);
    auto* model = child<QTableView>("dbgrdList")->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString() + model->headerData(1, Qt::Horizontal).toString()
            + model->headerData(2, Qt::Horizontal).toString(),
        QStringLiteral("栋号单元号备注"));
    EXPECT_FALSE(child<QSpinBox>("seIP")->isVisible());
    EXPECT_TRUE(child<QSpinBox>("seConverter")->isVisible());
    EXPECT_FALSE(child<QSpinBox>("seConverter")->toolTip().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), child<QSpinBox>("seDongHao"));
    EXPECT_LE(w.width(), 1366);
    EXPECT_LE(w.height(), 768);
}

TEST_F(RegistryWindows, AddedHostKeepsItsConverterAndTheRegistersTellOfIt)
{
    openDoorHosts();
    QSignalSpy changed(&m_changes, &RegistryChanged::doorHostsChanged);
    click("btnAdd");
    EXPECT_EQ(child<QLabel>("lblMode")->text(), QStringLiteral("执行功能：增加"));
    setHost(3, 1, 3, QStringLiteral("北门"));
    EXPECT_EQ(child<QSpinBox>("seIP")->value(), 3) << "the visible box sets the hidden converter number";
    click("btnExecute");
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
    EXPECT_EQ(hosts(), QStringLiteral("5|12|1|东门;7|12|2|;3|3|1|北门"));
    EXPECT_EQ(changed.size(), 1);
    // The whole table is listed after an add, ordered by building.
    ASSERT_EQ(gridRows(), 3);
    EXPECT_EQ(cell(0, 0) + cell(0, 1) + cell(0, 2), QStringLiteral("31北门"));

    // After "清空" a new host has no converter.
    click("btnClear");
    EXPECT_EQ(child<QSpinBox>("seConverter")->value(), 0);
    setHost(4, 1, 0, QString());
    click("btnExecute");
    EXPECT_TRUE(hosts().endsWith(QStringLiteral(";0|4|1|")));
}

// Every refusal of the door-host register reaches the operator as the
// register's text with an OK button, and nothing is written.
struct DoorHostRefusalRow {
    const char* name;
    bool modify;
    int dongHao;
    int danYuanHao;
    QString text;
};

class DoorHostRefusals : public RegistryWindows, public ::testing::WithParamInterface<DoorHostRefusalRow> { };

TEST_P(DoorHostRefusals, WarnWithTheRegistersTextAndWriteNothing)
{
    const DoorHostRefusalRow& row = GetParam();
    openDoorHosts();
    const QString before = hosts();
    if (row.modify) {
        click("btnQuery");
        clickRow(1); // 12-2
        click("btnModify");
    } else {
        click("btnAdd");
    }
    child<QSpinBox>("seDongHao")->setValue(row.dongHao);
    child<QSpinBox>("seDanYuanHao")->setValue(row.danYuanHao);
    click("btnExecute");
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_EQ(m_prompt.shown().at(0).text, row.text);
    EXPECT_EQ(m_prompt.shown().at(0).icon, PromptIcon::Warning);
    EXPECT_EQ(m_prompt.shown().at(0).buttons, PromptButtons::Ok);
    EXPECT_EQ(hosts(), before);
}

INSTANTIATE_TEST_SUITE_P(Registers, DoorHostRefusals,
    ::testing::Values(DoorHostRefusalRow { "DuplicateAdd", false, 12, 1, kDoorHostExists },
        DoorHostRefusalRow { "DuplicateModify", true, 12, 1, kDoorHostExists },
        DoorHostRefusalRow { "BuildingAbove99", false, 100, 1, DoorHostOutOfRangeText(100, 1) },
        DoorHostRefusalRow { "NegativeUnit", true, 12, -1, DoorHostOutOfRangeText(12, -1) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryWindows, KeyAndEveryFieldFollowTheCurrentRow)
{
    openDoorHosts();
    click("btnQuery");
    ASSERT_EQ(gridRows(), 2);
    clickRow(0);
    EXPECT_EQ(key(), idxOf(12, 1));
    EXPECT_EQ(child<QSpinBox>("seConverter")->value(), 5);
    EXPECT_EQ(child<QLineEdit>("edtBeiZhu")->text(), QStringLiteral("东门"));
    QTest::keyClick(child<QTableView>("dbgrdList"), Qt::Key_Down);
    EXPECT_EQ(key(), idxOf(12, 2));
    EXPECT_EQ(child<QSpinBox>("seIP")->value(), 7);
    EXPECT_EQ(child<QSpinBox>("seConverter")->value(), 7);
    EXPECT_EQ(child<QLineEdit>("edtBeiZhu")->text(), QString());

    // "查询" lists the hosts of the converter the fields show.
    click("btnQuery");
    ASSERT_EQ(gridRows(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("2"));
}

TEST_F(RegistryWindows, ModifyChangesTheKeyedRowTwiceAndDeleteOnlyOnce)
{
    openDoorHosts();
    click("btnQuery");
    clickRow(1);
    click("btnModify");
    EXPECT_EQ(gridRows(), 1);
    child<QSpinBox>("seConverter")->setValue(9);
    child<QLineEdit>("edtBeiZhu")->setText(QStringLiteral("B2"));
    click("btnExecute");
    child<QLineEdit>("edtBeiZhu")->setText(QStringLiteral("B3"));
    click("btnExecute");
    EXPECT_EQ(hosts(), QStringLiteral("5|12|1|东门;9|12|2|B3"));
    EXPECT_EQ(key(), idxOf(12, 2));

    click("btnCancel");
    EXPECT_FALSE(child<QPushButton>("btnExecute")->isVisible());
    clickRow(0);
    click("btnDelete");
    click("btnExecute");
    EXPECT_EQ(hosts(), QStringLiteral("9|12|2|B3"));
    EXPECT_EQ(key(), QStringLiteral("-1"));
    EXPECT_EQ(child<QSpinBox>("seDongHao")->value(), 0);
    m_prompt.clear();
    click("btnExecute");
    EXPECT_EQ(hosts(), QStringLiteral("9|12|2|B3")) << "a second delete reaches no other row";
}

TEST_F(RegistryWindows, EnterMovesThroughTheBoxesAndTheLastOneAdds)
{
    openDoorHosts();
    click("btnAdd");
    auto* building = child<QSpinBox>("seDongHao");
    building->setFocus();
    building->selectAll();
    QTest::keyClicks(building, QStringLiteral("6"));
    QTest::keyClick(building, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QSpinBox>("seDanYuanHao"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QSpinBox>("seConverter"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("edtBeiZhu"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("west"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(hosts().endsWith(QStringLiteral(";0|6|0|west"))) << hosts().toStdString();
}

// "初始化" is the maintainer's.
struct LevelRow {
    const char* name;
    int level;
    bool init;
};

class ConverterLevels : public RegistryWindows, public ::testing::WithParamInterface<LevelRow> { };

TEST_P(ConverterLevels, OfferInitialisationAboveLevelThreeOnly)
{
    openConverters(GetParam().level);
    EXPECT_EQ(child<QPushButton>("btnInit")->isVisible(), GetParam().init);
}

INSTANTIATE_TEST_SUITE_P(Registers, ConverterLevels,
    ::testing::Values(
        LevelRow { "Administrator", 3, false }, LevelRow { "Maintainer", 4, true }, LevelRow { "Operator", 1, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryWindows, ConvertersInitialiseAllAtOnceAndChangeOnlyTheirRemark)
{
    TfrmSwitchIP& w = openConverters(4);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Switch IP定义"));
    EXPECT_FALSE(child<QPushButton>("btnAdd")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnDelete")->isVisible());
    EXPECT_TRUE(child<QPushButton>("btnModify")->isVisible());
    EXPECT_FALSE(child<QSpinBox>("seIP4")->isEnabled());
    EXPECT_EQ(gridRows(), 0);
    QSignalSpy changed(&m_changes, &RegistryChanged::convertersChanged);

    click("btnInit");
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << "no question is asked";
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(gridRows(), 255);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    const ConverterList all = QueryConverters(m_db);
    ASSERT_EQ(all.rows.size(), 255);
    EXPECT_EQ(OctetsToAddress(all.rows.at(0).address).toString(), QStringLiteral("127.0.9.1"));

    clickRow(2);
    EXPECT_EQ(child<QSpinBox>("seIP4")->value(), 3);
    click("btnModify");
    child<QLineEdit>("edtBeiZhu")->setText(QStringLiteral("3号楼"));
    click("btnExecute");
    const ConverterList three = QueryConverters(m_db, 3);
    ASSERT_EQ(three.rows.size(), 1);
    EXPECT_EQ(three.rows.at(0).BeiZhu, QStringLiteral("3号楼"));
    EXPECT_EQ(OctetsToAddress(three.rows.at(0).address).toString(), QStringLiteral("127.0.9.3"));
    EXPECT_EQ(gridRows(), 1) << "listed with the converter number's filter";
}

TEST_F(RegistryWindows, PickerChangesNothingAndHandsBackTheRowsConverter)
{
    ASSERT_TRUE(InitialiseConverters(m_db, { 127, 0, 9, 0 }).ok());
    TfrmSwitchIP& w = openConverters(4, true);
    EXPECT_FALSE(child<QPushButton>("btnModify")->isVisible());
    click("btnQuery");
    clickRow(4);
    click("btnExit");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(w.pickedSwitchIdx(), 5);
}

} // namespace
} // namespace desk::test
