// The walk of the whole station: the real runtime and main window, every
// button of the header, the tools menu, the card panel, the host windows
// and the registers' tool rows clicked, each required to open its window,
// show its box or visibly change its window. A button that does nothing
// fails here.

#include "station/tests/StationFixture.h"

#include "station/ui/FormMain.h"

#include "data/DataModule.h"
#include "testkit/ManualClock.h"
#include "testkit/WindowShot.h"
#include "widgets/LevelGate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

namespace desk::test {
namespace {

// What a click must bring about.
enum class Opens {
    Modal, // a modal window of the object name given
    Box, // a box whose first line starts with the text given
    Change, // a visible change of the window that holds the button
    Closes, // the window that holds the button closes
    File, // a file dialog whose title starts with the text given (left unanswered)
};

// One step on the way to a window: the button clicked and the modal window
// it opens.
struct Hop {
    const char* button;
    const char* window;
};

struct ButtonRow {
    const char* name;
    std::vector<Hop> path; // from the main window to the window holding the button
    const char* button;
    Opens opens;
    const char* what = "";
    // Sets the window up first (a row picked, a page shown).
    std::function<void(QWidget&)> prepare = {};
};

void PrintTo(const ButtonRow& row, std::ostream* os)
{
    *os << row.name;
}

// What the operator sees of a window: every visible control's text, state
// and list size, one line each.
QString Snapshot(const QWidget& window)
{
    QStringList lines;
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(&window))
            continue;
        QString line
            = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() + QLatin1Char(' ');
        if (auto* label = qobject_cast<const QLabel*>(w))
            line += label->text();
        else if (auto* edit = qobject_cast<const QLineEdit*>(w))
            line += edit->text();
        else if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            line += spin->text();
        else if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            line += plain->toPlainText();
        else if (auto* rich = qobject_cast<const QTextEdit*>(w))
            line += rich->toPlainText();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            line += button->text() + (button->isChecked() ? u'+' : u'-') + (button->isEnabled() ? u'e' : u'd');
        else if (auto* bar = qobject_cast<const QProgressBar*>(w))
            line += QString::number(bar->value());
        else if (auto* stack = qobject_cast<const QStackedWidget*>(w))
            line += QString::number(stack->currentIndex());
        else if (auto* tabs = qobject_cast<const QTabWidget*>(w))
            line += QString::number(tabs->currentIndex());
        else if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            if (const QAbstractItemModel* model = view->model()) {
                line += QString::number(model->rowCount()) + u':' + QString::number(view->currentIndex().row());
                // A short list is read cell by cell: a mark that turns on is a change.
                for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                    for (int c = 0; c < model->columnCount(); ++c) {
                        const QModelIndex cell = model->index(r, c);
                        line += u'|' + cell.data().toString() + cell.data(Qt::CheckStateRole).toString();
                    }
                }
            }
        }
        lines << line;
    }
    return lines.join(u'\n');
}

// Runs `open` and catches the first modal window that comes up above the
// one modal now: runs `inside` on it, then rejects it if still open. Returns
// its object name, empty when none came up. A window of another name is
// closed as well, so a wrong opener never hangs the walk.
QString ThroughModal(const std::function<void()>& open, const std::function<void(QDialog&)>& inside = {})
{
    QWidget* below = QApplication::activeModalWidget();
    QString name;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == below)
            return;
        poll.stop();
        name = modal->objectName();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog && inside)
            inside(*dialog);
        if (modal->isVisible()) {
            if (dialog)
                dialog->reject();
            else
                modal->close();
        }
    });
    poll.start();
    open();
    poll.stop();
    return name;
}

template <typename T = QWidget> T* Find(const QWidget& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

QAbstractButton* FindButton(const QWidget& window, const char* name)
{
    // The main window keeps a button of that name once; a window inside a
    // host may carry a name again in another panel: the visible one counts.
    QAbstractButton* hidden = nullptr;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>(QLatin1String(name))) {
        if (b->isVisibleTo(&window))
            return b;
        hidden = b;
    }
    return hidden;
}

// ---- how windows are set up before a click --------------------------------

void PickFirstRow(QWidget& window, const char* grid)
{
    auto* view = Find<QAbstractItemView>(window, grid);
    ASSERT_NE(view, nullptr) << grid;
    ASSERT_NE(view->model(), nullptr);
    ASSERT_GT(view->model()->rowCount(), 0) << grid << " lists nothing";
    const QRect cell = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// A register: listed, its first row current and its fields filled.
std::function<void(QWidget&)> RegisterRow()
{
    return [](QWidget& window) {
        if (auto* query = FindButton(window, "btnQuery"))
            query->click();
        PickFirstRow(window, "dbgrdList");
    };
}

std::function<void(QWidget&)> Click(const char* button)
{
    return [button](QWidget& window) {
        QAbstractButton* b = FindButton(window, button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
}

std::function<void(QWidget&)> Then(std::function<void(QWidget&)> first, std::function<void(QWidget&)> second)
{
    return [first, second](QWidget& window) {
        first(window);
        second(window);
    };
}

// The card panel's tree on the first unit of the first building.
void PickUnitNode(QWidget& window)
{
    auto* tree = Find<QTreeView>(window, "trvUnits");
    ASSERT_NE(tree, nullptr);
    const QAbstractItemModel* model = tree->model();
    QModelIndex unit;
    for (int t = 0; t < model->rowCount() && !unit.isValid(); ++t) {
        const QModelIndex building = model->index(0, 0, model->index(t, 0));
        if (building.isValid())
            unit = model->index(0, 0, building);
    }
    ASSERT_TRUE(unit.isValid()) << "the tree shows no unit";
    tree->setCurrentIndex(unit);
}

// The notice composer: a line of text for building 1, unit 1.
void NoticeTarget(QWidget& window)
{
    Find<QAbstractButton>(window, "chkMessageAll")->setChecked(false);
    Find<QLineEdit>(window, "edtDongHao")->setText(QStringLiteral("1"));
    Find<QLineEdit>(window, "edtDanYuanHao")->setText(QStringLiteral("1"));
    auto* memo = Find<QWidget>(window, "mmo1");
    if (auto* plain = qobject_cast<QPlainTextEdit*>(memo))
        plain->setPlainText(QStringLiteral("明天停水"));
    else if (auto* rich = qobject_cast<QTextEdit*>(memo))
        rich->setPlainText(QStringLiteral("明天停水"));
}

// A target that is no number.
void BadNoticeTarget(QWidget& window)
{
    Find<QAbstractButton>(window, "chkMessageAll")->setChecked(false);
    Find<QLineEdit>(window, "edtDongHao")->setText(QStringLiteral("一"));
}

// ---- the walk ---------------------------------------------------------------

const Hop kTools { "btnSysTools", "TformSysTools" };
const Hop kCardPanel { "btnCardPanel", "TFormFuncCard" };
const Hop kCardHost { "btnZhuHuXinXi", "FormFuncUser" };
const Hop kNotices { "btnMyMessage", "FormMyMessage" };
const Hop kNoticeHost { "btnFuncMessage", "FormFuncMessage" };
const Hop kDoorHosts { "btnDoorIP", "TFormDoorIP" };
const Hop kOperators { "rzbtbtnCzyMng", "TFormOperator" };
const Hop kResidents { "rzbtbtnZhuHu", "TFormZhuHuXinXi" };
const Hop kConverters { "rzbtbtnSwitchMng", "TfrmSwitchIP" };
const Hop kNames { "btnXiaoQuMing", "TFormXiaoQuMing" };

// The tool row every register shares, for the register reached by `path`.
std::vector<ButtonRow> RegisterToolRow(
    const char* prefix, const std::vector<Hop>& path, bool modify, bool add, bool remove)
{
    static std::vector<std::string> names; // the rows keep pointers into it
    auto name = [prefix](const char* button) {
        names.push_back(std::string(prefix) + "_" + button);
        return names.back().c_str();
    };
    names.reserve(names.size() + 8);
    std::vector<ButtonRow> rows {
        { name("btnQuery"), path, "btnQuery", Opens::Change },
        { name("btnClear"), path, "btnClear", Opens::Change, "", RegisterRow() },
        { name("btnExit"), path, "btnExit", Opens::Closes },
    };
    if (add)
        rows.push_back({ name("btnAdd"), path, "btnAdd", Opens::Change });
    if (modify)
        rows.push_back({ name("btnModify"), path, "btnModify", Opens::Change, "", RegisterRow() });
    if (remove)
        rows.push_back({ name("btnDelete"), path, "btnDelete", Opens::Change, "", RegisterRow() });
    return rows;
}

std::vector<ButtonRow> AllButtons()
{
    std::vector<ButtonRow> rows {
        // The main window's header and its bottom bar.
        { "Header_btnZhuHuXinXi", {}, "btnZhuHuXinXi", Opens::Modal, "FormFuncUser" },
        { "Header_btnCardPanel", {}, "btnCardPanel", Opens::Modal, "TFormFuncCard" },
        { "Header_btnMyMessage", {}, "btnMyMessage", Opens::Modal, "FormMyMessage" },
        { "Header_btnFuncMessage", {}, "btnFuncMessage", Opens::Modal, "FormFuncMessage" },
        { "Header_btnDoorIP", {}, "btnDoorIP", Opens::Modal, "TFormDoorIP" },
        { "Header_btnSysTools", {}, "btnSysTools", Opens::Modal, "TformSysTools" },
        { "Header_btn3", {}, "btn3", Opens::Box, "网络复位完成" },
        { "Bottom_rzbtbtn13", {}, "rzbtbtn13", Opens::Box, "没有需要下传的黑名单卡" },
        // The tools menu, the maintainer's four included.
        { "Tools_rzbtbtnCzyMng", { kTools }, "rzbtbtnCzyMng", Opens::Modal, "TFormOperator" },
        { "Tools_RzShapeButton5", { kTools }, "RzShapeButton5", Opens::Modal, "TfromUpdatePW" },
        { "Tools_rzbtbtnSysOption", { kTools }, "rzbtbtnSysOption", Opens::Modal, "TFormSystemOption" },
        { "Tools_RzShapeButton7", { kTools }, "RzShapeButton7", Opens::Modal, "TFormInstructions" },
        { "Tools_rzbtbtnZhuHu", { kTools }, "rzbtbtnZhuHu", Opens::Modal, "TFormZhuHuXinXi" },
        { "Tools_rzbtbtnDoorMng", { kTools }, "rzbtbtnDoorMng", Opens::Modal, "TFormDoorIP" },
        { "Tools_rzbtbtnSwitchMng", { kTools }, "rzbtbtnSwitchMng", Opens::Modal, "TfrmSwitchIP" },
        { "Tools_rzbtbtnSetIP", { kTools }, "rzbtbtnSetIP", Opens::Modal, "TFormIPDefault" },
        { "Tools_btn1", { kTools }, "btn1", Opens::Box, "提示: 未定义AVConfig的执行路径，操作终止。" },
        { "Tools_rzbtbtnBackup", { kTools }, "rzbtbtnBackup", Opens::Modal, "TfrmBackup" },
        { "Tools_rzbtbtnRestore", { kTools }, "rzbtbtnRestore", Opens::Modal, "TfrmRestore" },
        { "Tools_rzbtbtnImport", { kTools }, "rzbtbtnImport", Opens::File, "选择旧系统的数据库" },
        { "Tools_btnCopyToServer", { kTools }, "btnCopyToServer", Opens::Modal, "TfrmCopyDatabase" },
        { "Tools_btnCopyFromServer", { kTools }, "btnCopyFromServer", Opens::Modal, "TfrmCopyDatabase" },
        // The card panel's tool row.
        { "CardPanel_btnUserCard", { kCardPanel }, "btnUserCard", Opens::Modal, "TfrmUserCard" },
        { "CardPanel_btnBatchCard", { kCardPanel }, "btnBatchCard", Opens::Modal, "TfrmBatchCard" },
        // The panel as the station opens it, every opener given: the guide's picture.
        { "CardPanel_btnQuery", { kCardPanel }, "btnQuery", Opens::Change, "",
            [](QWidget& w) {
                Find<QTreeView>(w, "trvUnits")->expandAll();
                testkit::saveWindowShot(w, QStringLiteral("card-panel-station"));
            } },
        { "CardPanel_btnTestCard", { kCardPanel }, "btnTestCard", Opens::Modal, "TfrmCardOption", PickUnitNode },
        { "CardPanel_btnTestCardOnTheTop", { kCardPanel }, "btnTestCard", Opens::Box, "请首先选择门口单元，操作终止" },
        { "CardPanel_btnReaderParams", { kCardPanel }, "btnReaderParams", Opens::Modal, "TFormCardParam" },
        { "CardPanel_btnXiaoQuMing", { kCardPanel }, "btnXiaoQuMing", Opens::Modal, "TFormXiaoQuMing" },
        { "CardPanel_btnSearch", { kCardPanel }, "btnSearch", Opens::Change, "", Click("btnQuery") },
        { "CardPanel_btnLive", { kCardPanel }, "btnLive", Opens::Change, "", Click("btnQuery") },
        // The card register's host "业主信息".
        { "CardHost_btn2", { kCardHost }, "btn2", Opens::Change },
        { "CardHost_btnSearch", { kCardHost }, "btnSearch", Opens::Change, "", Click("btn2") },
        // A card no row holds: whatever the list showed before, it changes.
        { "CardHost_btn1", { kCardHost }, "btn1", Opens::Change, "",
            Then(Click("btnSearch"),
                [](QWidget& w) {
                    Find<QAbstractButton>(w, "chkCardID2")->setChecked(true);
                    Find<QLineEdit>(w, "edtCardID2")->setText(QStringLiteral("0000000000"));
                }) },
        { "CardHost_BitBtn8", { kCardHost }, "BitBtn8", Opens::Change, "",
            Then(Click("btnSearch"),
                [](QWidget& w) { Find<QLineEdit>(w, "edtDongHao2")->setText(QStringLiteral("1")); }) },
        { "CardHost_BitBtn2", { kCardHost }, "BitBtn2", Opens::Box, "卡号已登记,操作终止", Click("btn2") },
        { "CardHost_BitBtn3", { kCardHost }, "BitBtn3", Opens::Box, "修改记录，请确认（Y/N）",
            Then(Click("btn2"), [](QWidget& w) { PickFirstRow(w, "dbgrd1"); }) },
        { "CardHost_BitBtn4", { kCardHost }, "BitBtn4", Opens::Box, "删除指定的记录，请确认（Y/N）",
            Then(Click("btn2"), [](QWidget& w) { PickFirstRow(w, "dbgrd1"); }) },
        { "CardHost_btnClear", { kCardHost }, "btnClear", Opens::Change, "",
            Then(Click("btn2"), [](QWidget& w) { PickFirstRow(w, "dbgrd1"); }) },
        // The notice windows, both over the one composer.
        { "Notices_rzbtbtnSend", { kNotices }, "rzbtbtnSend", Opens::Change, "", NoticeTarget },
        { "Notices_rzbtbtnSendToNoUnit", { kNotices }, "rzbtbtnSend", Opens::Box, "栋号必须是0～99的数字",
            BadNoticeTarget },
        { "Notices_rzbtbtnClear", { kNotices }, "rzbtbtnClear", Opens::Change, "", NoticeTarget },
        { "NoticeHost_rzbtbtnSend", { kNoticeHost }, "rzbtbtnSend", Opens::Change, "", NoticeTarget },
        { "NoticeHost_rzbtbtnClear", { kNoticeHost }, "rzbtbtnClear", Opens::Box, "栋号必须是0～99的数字",
            BadNoticeTarget },
        // The community names.
        { "Names_btnUpdate", { kCardPanel, kNames }, "btnUpdate", Opens::Box, "请输入正确的栋号,操作终止" },
        { "Names_btnDelete", { kCardPanel, kNames }, "btnDelete", Opens::Box, "确认删除记录？(Y/N)",
            [](QWidget& w) { PickFirstRow(w, "dbgrdXiaoQu"); } },
        { "Names_btnExit", { kCardPanel, kNames }, "btnExit", Opens::Closes },
    };
    for (auto&& more : { RegisterToolRow("DoorHosts", { kDoorHosts }, true, true, true),
             RegisterToolRow("Operators", { kTools, kOperators }, true, true, true),
             RegisterToolRow("Residents", { kTools, kResidents }, true, true, true),
             RegisterToolRow("Converters", { kTools, kConverters }, true, false, false) })
        rows.insert(rows.end(), more.begin(), more.end());
    rows.push_back({ "Converters_btnInit", { kTools, kConverters }, "btnInit", Opens::Change });
    return rows;
}

// The estate every walk starts from: a converter, a door host, a resident
// with a card and a swipe of it, a community name and an operator of level 2.
void SeedEstate(TDataModule1& db)
{
    const char* statements[] = {
        "insert into DefaultIP (SwitchIdx, IP1, IP2, IP3, IP4, BeiZhu) values (1, 127, 0, 0, 2, '东区')",
        "insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (1, 1, 1, '一栋一单元')",
        "insert into ZhuHuXinXi (UserCode, SwitchIdx, DongHao, DanYuanHao, FangHao, XinMing, GuHua, YiDongDianHua, "
        "BeiZhu, CardID) values ('', 1, 1, 1, 101, '王芳', '', '', '', '0012345678')",
        "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, GuanXi, DianHua, BeiZhu, ExpDate) "
        "values (1, 1, 101, '0012345678', '王芳', '', '', '', '2030-01-01')",
        "insert into CardidNDoor (CardID, DongHao, DanYuanHao) values ('0012345678', 1, 1)",
        "insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values (1, 2, 1, '二栋一单元')",
        "insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, GuanXi, DianHua, BeiZhu, ExpDate) "
        "values (2, 1, 201, '0012345679', '李强', '本人', '13800000000', '', '2031-06-30')",
        "insert into CardidNDoor (CardID, DongHao, DanYuanHao) values ('0012345679', 2, 1)",
        "insert into XiaoQuXinXi (XiaoQuMing, DongHao) values ('东苑', 1)",
        "insert into Operator (OptCode, OptName, OptGroup, OptLevel, Pw) values ('0002', '门卫', '门卫', 2, '')",
    };
    for (const char* statement : statements) {
        QString error;
        ASSERT_TRUE(db.Exec(QString::fromUtf8(statement), {}, &error)) << statement << ": " << error.toStdString();
    }
    // A swipe of the morning, so the swipe lists have a row to show.
    QString error;
    ASSERT_TRUE(db.Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, DongHao, DanYuanHao, FangHao, "
                                       "XinMing, trgDongHao, trgDanYuanHao) values ('注册卡', :t, '0012345678', 1, "
                                       "1, 101, '王芳', 1, 1)"),
        { { QStringLiteral("t"), QDateTime(QDate(2026, 1, 15), QTime(8, 0)) } }, &error))
        << error.toStdString();
}

class Station : public StationFixture {
protected:
    // The clock stands still: a ticking label is no change a button made.
    ManualClock m_clock;
    ScopedClock m_clockInstall { m_clock };

    void start(const QString& code)
    {
        m_signIn.optCode = code;
        m_runtime = makeRuntime();
        ASSERT_TRUE(m_runtime->create());
        ASSERT_NE(m_runtime->dataModule(), nullptr);
        SeedEstate(*m_runtime->dataModule());
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        ASSERT_TRUE(m_window->start());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The blacklist question of the start is not part of the walk.
        QTest::qWait(5);
        m_prompt.clear();
    }
    void TearDown() override
    {
        m_window.reset();
        m_runtime.reset();
    }
    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
};

class EveryButton : public Station, public ::testing::WithParamInterface<ButtonRow> { };

// Walks down the path, then clicks the button and checks what came of it.
void Walk(const ButtonRow& row, QWidget& here, size_t hop, ScriptedPrompt& prompt)
{
    if (hop < row.path.size()) {
        const Hop& next = row.path.at(hop);
        QAbstractButton* button = FindButton(here, next.button);
        ASSERT_NE(button, nullptr) << next.button;
        ASSERT_TRUE(button->isEnabled()) << next.button << ": " << button->toolTip().toStdString();
        bool reached = false;
        const QString opened = ThroughModal([button] { button->click(); },
            [&](QDialog& window) {
                if (window.objectName() != QLatin1String(next.window))
                    return;
                reached = true;
                Walk(row, window, hop + 1, prompt);
            });
        EXPECT_TRUE(reached) << next.button << " opened \"" << opened.toStdString() << "\", not " << next.window;
        return;
    }
    if (row.prepare) {
        row.prepare(here);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    QAbstractButton* button = FindButton(here, row.button);
    ASSERT_NE(button, nullptr) << row.button;
    ASSERT_TRUE(button->isVisibleTo(&here)) << row.button << " is hidden";
    ASSERT_TRUE(button->isEnabled()) << row.button << " is disabled: " << button->toolTip().toStdString();
    const QString before = Snapshot(here);
    const qsizetype boxes = prompt.texts().size();
    const qsizetype files = prompt.fileRequests().size();
    const QString opened = ThroughModal([button] { button->click(); });
    QApplication::processEvents();
    const QStringList newBoxes = prompt.texts().mid(boxes);
    switch (row.opens) {
    case Opens::Modal:
        EXPECT_EQ(opened.toStdString(), row.what)
            << row.button << " opened the wrong window or none; boxes: " << newBoxes.join(u'|').toStdString();
        break;
    case Opens::Box:
        EXPECT_TRUE(opened.isEmpty()) << row.button << " opened " << opened.toStdString();
        ASSERT_FALSE(newBoxes.isEmpty()) << row.button << " showed no box";
        EXPECT_TRUE(newBoxes.front().startsWith(QString::fromUtf8(row.what))) << newBoxes.front().toStdString();
        break;
    case Opens::Change:
        EXPECT_TRUE(opened.isEmpty()) << row.button << " opened " << opened.toStdString();
        EXPECT_TRUE(here.isVisible());
        EXPECT_NE(Snapshot(here), before)
            << row.button << " changed nothing the operator sees; boxes: " << newBoxes.join(u'|').toStdString();
        break;
    case Opens::Closes:
        EXPECT_FALSE(here.isVisible()) << row.button << " left its window open";
        break;
    case Opens::File:
        EXPECT_TRUE(opened.isEmpty()) << row.button << " opened " << opened.toStdString();
        ASSERT_GT(prompt.fileRequests().size(), files) << row.button << " asked for no file";
        EXPECT_TRUE(prompt.fileRequests().at(files).title.startsWith(QString::fromUtf8(row.what)))
            << prompt.fileRequests().at(files).title.toStdString();
        break;
    }
}

TEST_P(EveryButton, OpensItsWindowShowsItsBoxOrChangesWhatTheOperatorSees)
{
    start(QStringLiteral("8888"));
    ASSERT_FALSE(HasFatalFailure());
    ButtonRow row = GetParam();
    // A station on a server has no file to copy there: the button says so.
    if (onServer() && std::string_view(row.name) == "Tools_btnCopyToServer") {
        row.opens = Opens::Box;
        row.what = "本站已在使用数据库服务器";
    }
    Walk(row, *m_window, 0, m_prompt);
}

INSTANTIATE_TEST_SUITE_P(Station, EveryButton, ::testing::ValuesIn(AllButtons()),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the table names every button --------------------------------------------

// Buttons the walk cannot click as the window opens, and why.
struct Unwalked {
    const char* button;
    const char* why;
};
const Unwalked kUnwalked[] = {
    { "rzbtbtnStop", "停止发布 is enabled only while a notice goes out; the notice tests stop a publication" },
    { "btnExecute", "执行 confirms the mode a tool-row button began" },
    { "btnCancel", "取消 leaves the mode a tool-row button began" },
};

// Every named push or tool button a window shows when it opens has a row of
// the walk: a button added later without one fails here.
TEST_F(Station, TheWalkHasARowForEveryButtonOfEveryWindow)
{
    start(QStringLiteral("8888"));
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<ButtonRow> rows = AllButtons();
    std::vector<std::vector<Hop>> paths;
    for (const ButtonRow& row : rows) {
        const bool known = std::any_of(paths.begin(), paths.end(), [&](const std::vector<Hop>& p) {
            return p.size() == row.path.size()
                && std::equal(p.begin(), p.end(), row.path.begin(),
                    [](const Hop& a, const Hop& b) { return QLatin1String(a.button) == QLatin1String(b.button); });
        });
        if (!known)
            paths.push_back(row.path);
    }
    const auto walked = [&](const std::vector<Hop>& path, const QString& name) {
        for (const Unwalked& u : kUnwalked) {
            if (name == QLatin1String(u.button))
                return true;
        }
        return std::any_of(rows.begin(), rows.end(), [&](const ButtonRow& row) {
            return row.path.size() == path.size() && name == QLatin1String(row.button)
                && std::equal(row.path.begin(), row.path.end(), path.begin(),
                    [](const Hop& a, const Hop& b) { return QLatin1String(a.button) == QLatin1String(b.button); });
        });
    };
    const auto names = [](const QWidget& window) {
        QStringList found;
        for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if ((qobject_cast<const QPushButton*>(b) || qobject_cast<const QToolButton*>(b))
                && !b->objectName().isEmpty() && b->isVisibleTo(&window))
                found << b->objectName();
        }
        return found;
    };
    for (const std::vector<Hop>& path : paths) {
        std::string where = "main window";
        for (const Hop& hop : path)
            where += std::string(" > ") + hop.window;
        SCOPED_TRACE(where);
        QStringList shown;
        if (path.empty()) {
            for (const char* bar : { "pnlTitle", "pnlBottom" })
                shown << names(*Find<QWidget>(*m_window, bar));
        } else {
            // Down the path, each window's buttons read at the last hop.
            std::function<void(QWidget&, size_t)> down = [&](QWidget& here, size_t hop) {
                if (hop == path.size()) {
                    shown = names(here);
                    return;
                }
                QAbstractButton* button = FindButton(here, path.at(hop).button);
                ASSERT_NE(button, nullptr);
                ThroughModal([button] { button->click(); }, [&](QDialog& next) { down(next, hop + 1); });
            };
            down(*m_window, 0);
        }
        EXPECT_FALSE(shown.isEmpty());
        for (const QString& name : shown)
            EXPECT_TRUE(walked(path, name)) << name.toStdString() << " has no row in the walk";
    }
}

// ---- a guard of level 2 -----------------------------------------------------

struct ClosedRow {
    const char* name;
    std::vector<Hop> path;
    const char* button;
};

class ClosedForTheGuard : public Station, public ::testing::WithParamInterface<ClosedRow> { };

TEST_P(ClosedForTheGuard, IsDisabledAndSaysWhy)
{
    start(QStringLiteral("0002"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_runtime->signedIn().OptLevel, 2);
    const ClosedRow& row = GetParam();
    bool checked = false;
    const auto check = [&](QWidget& window) {
        QAbstractButton* button = FindButton(window, row.button);
        ASSERT_NE(button, nullptr) << row.button;
        EXPECT_TRUE(button->isVisibleTo(&window)) << row.button;
        EXPECT_FALSE(button->isEnabled()) << row.button;
        EXPECT_TRUE(button->toolTip().contains(kLevelGateText.arg(2))) << button->toolTip().toStdString();
        checked = true;
    };
    if (row.path.empty()) {
        check(*m_window);
    } else {
        const Hop& hop = row.path.front();
        EXPECT_EQ(
            ThroughModal([&] { FindButton(*m_window, hop.button)->click(); }, [&](QDialog& window) { check(window); }),
            QString::fromLatin1(hop.window));
    }
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Level2, ClosedForTheGuard,
    ::testing::Values(ClosedRow { "Header_btnZhuHuXinXi", {}, "btnZhuHuXinXi" },
        ClosedRow { "Header_btnDoorIP", {}, "btnDoorIP" }, ClosedRow { "Header_btnSysTools", {}, "btnSysTools" },
        ClosedRow { "CardPanel_btnUserCard", { kCardPanel }, "btnUserCard" },
        ClosedRow { "CardPanel_btnBatchCard", { kCardPanel }, "btnBatchCard" },
        ClosedRow { "CardPanel_btnTestCard", { kCardPanel }, "btnTestCard" },
        ClosedRow { "CardPanel_btnReaderParams", { kCardPanel }, "btnReaderParams" }),
    [](const auto& info) { return std::string(info.param.name); });

// What the guard may still use works for the guard as well.
TEST_F(Station, TheGuardsOpenButtonsOpenTheirWindows)
{
    start(QStringLiteral("0002"));
    ASSERT_FALSE(HasFatalFailure());
    for (const Hop& hop : { kCardPanel, kNotices, kNoticeHost }) {
        QAbstractButton* button = FindButton(*m_window, hop.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled()) << hop.button;
        EXPECT_EQ(ThroughModal([button] { button->click(); }), QString::fromLatin1(hop.window));
    }
}

// ---- the header at the narrowest and the widest screen ----------------------

class HeaderWidth : public Station, public ::testing::WithParamInterface<int> { };

TEST_P(HeaderWidth, ShowsEveryButtonWholeAndApart)
{
    start(QStringLiteral("8888"));
    ASSERT_FALSE(HasFatalFailure());
    const int width = GetParam();
    m_window->setMinimumSize(0, 0);
    m_window->resize(width, 700);
    QTest::qWait(10);
    QApplication::processEvents();
    ASSERT_LE(m_window->width(), width);
    auto* header = Find<QWidget>(*m_window, "pnlTitle");
    ASSERT_NE(header, nullptr);
    const QRect inside = header->rect();
    QList<QRect> taken;
    for (const char* name : { "lblTitle", "lblVersion", "btnZhuHuXinXi", "btnCardPanel", "btnMyMessage",
             "btnFuncMessage", "btnDoorIP", "btnSysTools", "btn3" }) {
        auto* w = Find<QWidget>(*header, name);
        ASSERT_NE(w, nullptr) << name;
        if (qobject_cast<QLabel*>(w) && qobject_cast<QLabel*>(w)->text().isEmpty())
            continue;
        EXPECT_TRUE(w->isVisible()) << name;
        const QRect at(w->mapTo(header, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(at)) << name << " reaches out of the header at " << width;
        // Whole: as wide as its text needs.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << " is squeezed at " << width;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_GT(button->width(), text) << name << " cuts its caption at " << width;
        }
        for (const QRect& other : taken)
            EXPECT_FALSE(at.intersects(other)) << name << " overlaps another control at " << width;
        taken << at;
    }
    testkit::saveWindowShot(*m_window, QStringLiteral("main-window-%1").arg(width));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HeaderWidth, ::testing::Values(1024, 1366), [](const auto& info) { return std::to_string(info.param); });

} // namespace
} // namespace desk::test
