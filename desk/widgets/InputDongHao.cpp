#include "InputDongHao.h"

#include "StationIcon.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace desk {

TFormInputDongHao::TFormInputDongHao(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormInputDongHao"));
    setWindowTitle(kDefaultCaption);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("请输入目标单元号"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto* form = new QFormLayout;
    m_building = new QLineEdit(this);
    m_building->setObjectName(QStringLiteral("edtDongHao"));
    m_building->setAccessibleName(QStringLiteral("栋号"));
    m_building->setToolTip(QStringLiteral("栋号：0～99 的整数"));
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(QStringLiteral("edtDanYuanHao"));
    m_unit->setAccessibleName(QStringLiteral("单元号"));
    m_unit->setToolTip(QStringLiteral("单元号：0～99 的整数"));
    form->addRow(QStringLiteral("栋  号："), m_building);
    form->addRow(QStringLiteral("单元号："), m_unit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the building box moves on to the unit.
    connect(m_building, &QLineEdit::returnPressed, m_unit, [this] { m_unit->setFocus(Qt::TabFocusReason); });
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

void TFormInputDongHao::setPresets(const QString& building, const QString& unit)
{
    m_building->setText(building);
    m_unit->setText(unit);
    m_building->selectAll();
    m_building->setFocus(Qt::OtherFocusReason);
}

TFormInputDongHao::Answer TFormInputDongHao::answer() const
{
    return { m_building->text(), m_unit->text() };
}

std::optional<TFormInputDongHao::Answer> TFormInputDongHao::ask(
    QWidget* parent, const QString& caption, const QString& building, const QString& unit)
{
    TFormInputDongHao dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setPresets(building, unit);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace desk
