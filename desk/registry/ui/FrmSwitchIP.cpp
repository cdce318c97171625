#include "FrmSwitchIP.h"

#include "EnterMovesOn.h"

#include "context/DeskContext.h"
#include "operators/Operators.h"
#include "registry/ConverterRegister.h"
#include "registry/RegistrySources.h"
#include "shell/SystemInfo.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(640, 520);
constexpr QSize kLeastSize(520, 340);

} // namespace

TfrmSwitchIP::TfrmSwitchIP(const DeskContext& context, int level, bool picker, QWidget* parent)
    : RegisterWindow(std::make_unique<ConverterSource>(&context.registryChanged, [this] { return filterValue(); }),
        context.data, parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TfrmSwitchIP"));
    setWindowTitle(kCaption);
    setColumns(
        { { QStringLiteral("IP4"), QStringLiteral("IP地址") }, { QStringLiteral("BeiZhu"), QStringLiteral("备注") } });
    setButtonShown(RegisterButton::Add, false);
    setButtonShown(RegisterButton::Delete, false);
    setButtonShown(RegisterButton::Modify, !picker);
    QPushButton* init = addToolButton(QStringLiteral("btnInit"), QStringLiteral("初始化"));
    init->setToolTip(QStringLiteral("重建转换器表：编号 1-255，地址取本机设置中转换器IP的前三段，备注清空"));
    init->setVisible(RightsFor(level).converterInit);
    connect(init, &QPushButton::clicked, this, &TfrmSwitchIP::onInitialise);
    buildFields();
    // "取消" lists the whole table again, whatever the fields show.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("btnCancel"))) {
        disconnect(cancel, &QPushButton::clicked, this, nullptr);
        connect(cancel, &QPushButton::clicked, this, &TfrmSwitchIP::cancelToWholeTable);
    }

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);
    // The grid opens empty: the work starts with "查询".
    if (QPushButton* query = button(RegisterButton::Query)) {
        query->setDefault(true);
        query->setFocus(Qt::OtherFocusReason);
    }
}

TfrmSwitchIP::~TfrmSwitchIP() = default;

void TfrmSwitchIP::buildFields()
{
    QWidget* area = fieldsArea();
    auto* form = new QFormLayout(area);
    m_seIP4 = new QSpinBox(area);
    m_seIP4->setObjectName(QStringLiteral("seIP4"));
    m_seIP4->setRange(0, 255);
    // Filled from the clicked row: a converter's number is its address.
    m_seIP4->setEnabled(false);
    m_seIP4->setToolTip(QStringLiteral("所选转换器的编号（IP地址的最后一段）；查询时只列出该转换器"));
    m_seIP4->setAccessibleName(QStringLiteral("IP地址"));
    m_edtBeiZhu = new QLineEdit(area);
    m_edtBeiZhu->setObjectName(QStringLiteral("edtBeiZhu"));
    m_edtBeiZhu->setMaxLength(50);
    m_edtBeiZhu->setAccessibleName(QStringLiteral("备注"));
    form->addRow(QStringLiteral("IP地址"), m_seIP4);
    form->addRow(QStringLiteral("备注"), m_edtBeiZhu);

    auto* execute = findChild<QPushButton*>(QStringLiteral("btnExecute"));
    new EnterMovesOn(
        { m_edtBeiZhu },
        [execute] {
            if (execute && execute->isVisible())
                execute->click();
        },
        this);
}

void TfrmSwitchIP::onInitialise()
{
    const RegistryResult result
        = InitialiseConverters(m_context.data, m_context.settings.ConverterIp(), &m_context.registryChanged);
    if (!result.ok() && !result.message.isEmpty())
        m_context.prompt().warning(result.message, PromptButtons::Abort);
    // The whole table, as it now stands.
    flow().clear();
    flow().query();
}

int TfrmSwitchIP::filterValue()
{
    if (m_listAll) {
        m_listAll = false;
        return 0;
    }
    return m_seIP4 ? m_seIP4->value() : 0;
}

void TfrmSwitchIP::cancelToWholeTable()
{
    m_listAll = true;
    flow().cancel();
}

void TfrmSwitchIP::clearFields()
{
    m_seIP4->setValue(0);
    m_edtBeiZhu->clear();
}

void TfrmSwitchIP::fillFields(const RegisterFields& row)
{
    m_seIP4->setValue(row.value(QStringLiteral("IP4")).toInt());
    m_edtBeiZhu->setText(row.value(QStringLiteral("BeiZhu")).toString());
}

RegisterFields TfrmSwitchIP::readFields() const
{
    return { { QStringLiteral("BeiZhu"), m_edtBeiZhu->text() } };
}

void TfrmSwitchIP::reject()
{
    const RegisterFlow& f = flow();
    m_picked = 0;
    if (!f.rows().isEmpty()) {
        const int row = f.currentRow() >= 0 ? f.currentRow() : 0;
        m_picked = f.rows().value(row, QStringLiteral("SwitchIdx")).toInt();
    }
    RegisterWindow::reject();
}

void TfrmSwitchIP::done(int result)
{
    SaveWindowGeometry(this);
    RegisterWindow::done(result);
}

} // namespace desk
