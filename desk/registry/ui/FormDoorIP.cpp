#include "FormDoorIP.h"

#include "EnterMovesOn.h"

#include "context/DeskContext.h"
#include "registry/RegistrySources.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(720, 460);
constexpr QSize kLeastSize(560, 320);
// Wide enough that the register's own check, not the box, refuses a building
// or unit that does not fit its byte: the operator is told why.
constexpr int kAnyNumber = 99999;

QSpinBox* numberBox(QWidget* parent, const QString& name, int least, int most)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(least, most);
    return box;
}

} // namespace

TFormDoorIP::TFormDoorIP(const DeskContext& context, QWidget* parent)
    : RegisterWindow(std::make_unique<DoorHostSource>(&context.registryChanged, [this] { return filterValue(); }),
        context.data, parent)
{
    setObjectName(QStringLiteral("TFormDoorIP"));
    setWindowTitle(kCaption);
    setColumns({ { QStringLiteral("DongHao"), QStringLiteral("栋号") },
        { QStringLiteral("DanYuanHao"), QStringLiteral("单元号") },
        { QStringLiteral("BeiZhu"), QStringLiteral("备注") } });
    buildFields();
    // "取消" lists the whole table again, whatever the fields show.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("btnCancel"))) {
        disconnect(cancel, &QPushButton::clicked, this, nullptr);
        connect(cancel, &QPushButton::clicked, this, &TFormDoorIP::cancelToWholeTable);
    }

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);
    // The work starts with the door host's numbers.
    m_seDongHao->setFocus(Qt::OtherFocusReason);
}

TFormDoorIP::~TFormDoorIP() = default;

void TFormDoorIP::buildFields()
{
    QWidget* area = fieldsArea();
    auto* form = new QFormLayout(area);
    m_seDongHao = numberBox(area, QStringLiteral("seDongHao"), -kAnyNumber, kAnyNumber);
    m_seDanYuanHao = numberBox(area, QStringLiteral("seDanYuanHao"), -kAnyNumber, kAnyNumber);
    m_seConverter = numberBox(area, QStringLiteral("seConverter"), 0, 255);
    m_seConverter->setToolTip(QStringLiteral("门口主机所接IP转换器的编号（IP地址的最后一段，1-255）；"
                                             "0 表示未接转换器"));
    m_edtBeiZhu = new QLineEdit(area);
    m_edtBeiZhu->setObjectName(QStringLiteral("edtBeiZhu"));
    m_edtBeiZhu->setMaxLength(50);
    // The converter number the register writes and "查询" lists by.
    m_seIP = numberBox(area, QStringLiteral("seIP"), 0, kAnyNumber);
    m_seIP->hide();

    const QList<std::pair<QString, QWidget*>> rows
        = { { QStringLiteral("栋号"), m_seDongHao }, { QStringLiteral("单元号"), m_seDanYuanHao },
              { QStringLiteral("转换器号"), m_seConverter }, { QStringLiteral("备注"), m_edtBeiZhu } };
    for (const auto& [caption, box] : rows) {
        box->setAccessibleName(caption);
        form->addRow(caption, box);
    }

    connect(m_seConverter, &QSpinBox::valueChanged, m_seIP, &QSpinBox::setValue);
    connect(m_seIP, &QSpinBox::valueChanged, m_seConverter, &QSpinBox::setValue);

    auto* execute = findChild<QPushButton*>(QStringLiteral("btnExecute"));
    new EnterMovesOn(
        { m_seDongHao, m_seDanYuanHao, m_seConverter, m_edtBeiZhu },
        [execute] {
            if (execute && execute->isVisible())
                execute->click();
        },
        this);
}

int TFormDoorIP::filterValue()
{
    if (m_listAll) {
        m_listAll = false;
        return 0;
    }
    return m_seIP ? m_seIP->value() : 0;
}

void TFormDoorIP::cancelToWholeTable()
{
    m_listAll = true;
    flow().cancel();
}

void TFormDoorIP::clearFields()
{
    m_seDongHao->setValue(0);
    m_seDanYuanHao->setValue(0);
    m_seIP->setValue(0);
    m_edtBeiZhu->clear();
}

void TFormDoorIP::fillFields(const RegisterFields& row)
{
    m_seDongHao->setValue(row.value(QStringLiteral("DongHao")).toInt());
    m_seDanYuanHao->setValue(row.value(QStringLiteral("DanYuanHao")).toInt());
    m_seIP->setValue(row.value(QStringLiteral("IPAddr")).toInt());
    m_edtBeiZhu->setText(row.value(QStringLiteral("BeiZhu")).toString());
}

RegisterFields TFormDoorIP::readFields() const
{
    return { { QStringLiteral("IPAddr"), m_seIP->value() }, { QStringLiteral("DongHao"), m_seDongHao->value() },
        { QStringLiteral("DanYuanHao"), m_seDanYuanHao->value() }, { QStringLiteral("BeiZhu"), m_edtBeiZhu->text() } };
}

void TFormDoorIP::done(int result)
{
    SaveWindowGeometry(this);
    RegisterWindow::done(result);
}

} // namespace desk
