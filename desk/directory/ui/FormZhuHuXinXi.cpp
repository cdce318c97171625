/*
 * Supplies the residents' fields and layout for a RegisterWindow, whose flow works on the rows of
 * a ResidentSource. Row values pass between flow and boxes through fillFields and readFields,
 * keyed by database column name. The converter box is shared state: the source reads and writes it
 * through callbacks, while the operator cannot type in it. The boxes do not exist until
 * buildFields has run, so the constructor calls that before it clears or focuses them. presetFlat
 * works on a finished window and opens it on one flat.
 */
#include "FormZhuHuXinXi.h"

#include "directory/Residents.h"

#include "context/DeskContext.h"
#include "registry/ui/EnterMovesOn.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(980, 520);
constexpr QSize kLeastSize(720, 380);

// The range has to be widened because a QSpinBox stops at 99 by default: flat 301 would be shown,
// and read back for saving, as 99.
QSpinBox* numberBox(QWidget* parent, const QString& name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // Any number: the unit's door host decides whether the flat is reachable.
    box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return box;
}

QLineEdit* textBox(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// The source gets callbacks instead of the box because the box is created later, in buildFields;
// while it is null the first answers 0 and the second does nothing. Both capture this, so they may
// be called only while the window lives. The context is kept by reference and must outlive the
// window too.
TFormZhuHuXinXi::TFormZhuHuXinXi(const DeskContext& context, QWidget* parent)
    : RegisterWindow(std::make_unique<ResidentSource>([this] { return m_seSwitchIdx ? m_seSwitchIdx->value() : 0; },
                         [this](const QVariant& converter) {
                             if (m_seSwitchIdx)
                                 m_seSwitchIdx->setValue(converter.toInt());
                         }),
        context.data, parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFormZhuHuXinXi"));
    setWindowTitle(kCaption);
    flow().setModeLinePrefix(QStringLiteral("执行操作: "));
    // CardID has no column here although the window has a box for it, so it must come along in the
    // row's values for fillFields to show it.
    setColumns({ { QStringLiteral("SwitchIdx"), QStringLiteral("IP地址") },
        { QStringLiteral("DongHao"), QStringLiteral("栋号") },
        { QStringLiteral("DanYuanHao"), QStringLiteral("单元号") },
        { QStringLiteral("FangHao"), QStringLiteral("房号") }, { QStringLiteral("XinMing"), QStringLiteral("户主") },
        { QStringLiteral("GuHua"), QStringLiteral("固话") },
        { QStringLiteral("YiDongDianHua"), QStringLiteral("移动电话") },
        { QStringLiteral("BeiZhu"), QStringLiteral("备注") } });
    buildFields();
    if (auto* grid = findChild<QTableView*>(QStringLiteral("dbgrdList"))) {
        // Numbers narrow, names and telephones wide enough to read.
        const int widths[] = { 60, 50, 56, 60, 110, 110, 110 };
        // The eighth column, BeiZhu, has no entry and is left at the width it has. The loop's
        // bound and the number of widths must change together.
        for (int column = 0; column < 7; ++column)
            grid->setColumnWidth(column, widths[column]);
        grid->verticalHeader()->hide();
    }

    // The residents' tool row reads "增加" "修改" "删除" "查找" "清空" "退出".
    setButtonOrder({ RegisterButton::Add, RegisterButton::Modify, RegisterButton::Delete, RegisterButton::Query,
        RegisterButton::Clear, RegisterButton::Exit });
    QPushButton* query = button(RegisterButton::Query);
    query->setText(QStringLiteral("查找"));
    query->setToolTip(QStringLiteral("列出住户；“IP地址”不为0时只列出该转换器下的住户"));
    // The prefix was set after the base window was built, so the label's text is taken from the
    // flow once more.
    if (auto* mode = findChild<QLabel*>(QStringLiteral("lblMode")))
        mode->setText(flow().modeLine());
    // Direct slots run in the order they were connected. A handler that starts a change must
    // therefore be connected before this one, or syncToolRow would still see the old state.
    for (RegisterButton which :
        { RegisterButton::Query, RegisterButton::Add, RegisterButton::Modify, RegisterButton::Delete }) {
        connect(button(which), &QPushButton::clicked, this, &TFormZhuHuXinXi::syncToolRow);
    }
    // These buttons end a pending change. They are reached by object name, and one that is not
    // found is skipped.
    for (const char* name : { "btnExecute", "btnCancel" }) {
        if (auto* b = findChild<QPushButton*>(QLatin1String(name)))
            connect(b, &QPushButton::clicked, this, &TFormZhuHuXinXi::syncToolRow);
    }

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    // Follows resize, so a stored geometry wins over the default size.
    RestoreWindowGeometry(this);

    // Opening shows empty fields, no key and an empty grid until "查找".
    clearFields();
    m_seDongHao->setFocus(Qt::OtherFocusReason);
}

TFormZhuHuXinXi::~TFormZhuHuXinXi() = default;

// Runs once, from the constructor, and needs the base window's fieldsArea to exist. The execute
// button is looked up by name, and the Enter handler copes with its absence.
void TFormZhuHuXinXi::buildFields()
{
    auto* outer = new QVBoxLayout(fieldsArea());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(fieldsArea());
    tabs->setObjectName(QStringLiteral("pgcFields"));
    auto* page = new QWidget(tabs);
    auto* form = new QFormLayout(page);
    m_seDongHao = numberBox(page, QStringLiteral("seDongHao"));
    m_seDanYuanHao = numberBox(page, QStringLiteral("seDanYuanHao"));
    m_seFangHao = numberBox(page, QStringLiteral("seFangHao"));
    m_edtHuZhuXingMing = textBox(page, QStringLiteral("edtHuZhuXingMing"));
    m_edtGuHua = textBox(page, QStringLiteral("edtGuHua"));
    m_edtYiDongDianHua = textBox(page, QStringLiteral("edtYiDongDianHua"));
    m_edtBeiZhu = textBox(page, QStringLiteral("edtBeiZhu"));
    m_edtCardID = textBox(page, QStringLiteral("edtCardID"));
    m_edtCardID->setMaxLength(20);
    m_edtCardID->setToolTip(QStringLiteral("可不填；保存时补足为10位卡号"));
    m_seSwitchIdx = numberBox(page, QStringLiteral("seSwitchIdx"));
    // Read-only and disabled stop only the operator: setValue still works from code, which the
    // source's callback, fillFields and presetFlat rely on.
    m_seSwitchIdx->setReadOnly(true);
    m_seSwitchIdx->setEnabled(false);
    m_seSwitchIdx->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_seSwitchIdx->setToolTip(QStringLiteral("该单元门口主机所接IP转换器的编号，保存时从单元管理中取得"));

    const QList<std::pair<QString, QWidget*>> rows = { { QStringLiteral("栋号："), m_seDongHao },
        { QStringLiteral("单元号："), m_seDanYuanHao }, { QStringLiteral("房号："), m_seFangHao },
        { QStringLiteral("户主："), m_edtHuZhuXingMing }, { QStringLiteral("固话："), m_edtGuHua },
        { QStringLiteral("移动电话："), m_edtYiDongDianHua }, { QStringLiteral("备注："), m_edtBeiZhu },
        { QStringLiteral("用户卡号："), m_edtCardID }, { QStringLiteral("IP地址："), m_seSwitchIdx } };
    for (const auto& [caption, box] : rows) {
        // The full-width colon belongs to the visible caption and not to the accessible name:
        // "栋号：" becomes "栋号". The copy is needed because remove changes a string in place and
        // caption is const.
        box->setAccessibleName(QString(caption).remove(QStringLiteral("：")));
        auto* label = new QLabel(caption, page);
        label->setBuddy(box);
        form->addRow(label, box);
    }
    tabs->addTab(page, QStringLiteral("基础信息"));
    outer->addWidget(tabs);

    auto* execute = findChild<QPushButton*>(QStringLiteral("btnExecute"));
    // The converter box is left out of the chain, since a disabled box cannot take the focus.
    new EnterMovesOn(
        { m_seDongHao, m_seDanYuanHao, m_seFangHao, m_edtHuZhuXingMing, m_edtGuHua, m_edtYiDongDianHua, m_edtBeiZhu,
            m_edtCardID },
        [execute] {
            // The visibility test matters because click() also fires on a hidden button; without
            // it Enter could execute when no such button is offered.
            if (execute && execute->isVisible())
                execute->click();
        },
        this);
}

// The state is read from the flow each time rather than toggled, so an extra call does no harm.
// Exit is not in the list and stays as it is while the other five are hidden or shown together.
void TFormZhuHuXinXi::syncToolRow()
{
    const bool pending = flow().confirming();
    for (RegisterButton which : { RegisterButton::Query, RegisterButton::Clear, RegisterButton::Add,
             RegisterButton::Modify, RegisterButton::Delete }) {
        setButtonShown(which, !pending);
    }
}

void TFormZhuHuXinXi::presetFlat(int dongHao, int danYuanHao, int fangHao)
{
    const UnitConverter unit = ConverterOfUnit(m_context.data, dongHao, danYuanHao);
    // Set before the query because the source reads this box: a unit on converter 2 lists that
    // converter's residents, while 0, used when no converter is found, lists all of them.
    m_seSwitchIdx->setValue(unit.found ? unit.switchIdx.toInt() : 0);
    flow().query();
    // Takes the first row on which all three numbers agree: for flat 1-2-301 a row for 1-2-302 is
    // passed over. An empty list skips the loop and ends with the flat's numbers in otherwise
    // cleared fields.
    for (int row = 0; row < flow().rows().size(); ++row) {
        const RegisterFields values = flow().rowValues(row);
        if (values.value(QStringLiteral("DongHao")).toInt() == dongHao
            && values.value(QStringLiteral("DanYuanHao")).toInt() == danYuanHao
            && values.value(QStringLiteral("FangHao")).toInt() == fangHao) {
            flow().setCurrentRow(row);
            return;
        }
    }
    // No resident yet: the flat is ready for "增加".
    flow().clear();
    // Set again after the clear, together with the flat's three numbers, so that the boxes end
    // with these values whatever clearing did to them.
    m_seSwitchIdx->setValue(unit.found ? unit.switchIdx.toInt() : 0);
    m_seDongHao->setValue(dongHao);
    m_seDanYuanHao->setValue(danYuanHao);
    m_seFangHao->setValue(fangHao);
}

// Zero in the converter box also lifts the filter, so the next query lists the residents of all
// converters.
void TFormZhuHuXinXi::clearFields()
{
    for (QSpinBox* box : { m_seDongHao, m_seDanYuanHao, m_seFangHao, m_seSwitchIdx })
        box->setValue(0);
    for (QLineEdit* edit : { m_edtHuZhuXingMing, m_edtGuHua, m_edtYiDongDianHua, m_edtBeiZhu, m_edtCardID })
        edit->clear();
}

// Every box is written, the converter's included. A value that is absent or null becomes 0 or
// empty text, so nothing of the row shown before stays behind.
void TFormZhuHuXinXi::fillFields(const RegisterFields& row)
{
    m_seDongHao->setValue(row.value(QStringLiteral("DongHao")).toInt());
    m_seDanYuanHao->setValue(row.value(QStringLiteral("DanYuanHao")).toInt());
    m_seFangHao->setValue(row.value(QStringLiteral("FangHao")).toInt());
    m_seSwitchIdx->setValue(row.value(QStringLiteral("SwitchIdx")).toInt());
    m_edtHuZhuXingMing->setText(row.value(QStringLiteral("XinMing")).toString());
    m_edtGuHua->setText(row.value(QStringLiteral("GuHua")).toString());
    m_edtYiDongDianHua->setText(row.value(QStringLiteral("YiDongDianHua")).toString());
    m_edtBeiZhu->setText(row.value(QStringLiteral("BeiZhu")).toString());
    m_edtCardID->setText(row.value(QStringLiteral("CardID")).toString());
}

// Uses the same keys as fillFields, so an untouched row reads back under the names it came with.
// SwitchIdx is left out because a save takes it from the unit's door host, not from the box. Text
// is passed on as typed, without trimming or checks.
RegisterFields TFormZhuHuXinXi::readFields() const
{
    return { { QStringLiteral("DongHao"), m_seDongHao->value() },
        { QStringLiteral("DanYuanHao"), m_seDanYuanHao->value() }, { QStringLiteral("FangHao"), m_seFangHao->value() },
        { QStringLiteral("XinMing"), m_edtHuZhuXingMing->text() }, { QStringLiteral("GuHua"), m_edtGuHua->text() },
        { QStringLiteral("YiDongDianHua"), m_edtYiDongDianHua->text() },
        { QStringLiteral("BeiZhu"), m_edtBeiZhu->text() }, { QStringLiteral("CardID"), m_edtCardID->text() } };
}

// The geometry is stored before the base class closes the window, and the result is passed on
// unchanged.
void TFormZhuHuXinXi::done(int result)
{
    SaveWindowGeometry(this);
    RegisterWindow::done(result);
}

} // namespace desk
