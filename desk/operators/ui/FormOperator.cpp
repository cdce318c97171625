#include "FormOperator.h"

#include "context/DeskContext.h"
#include "operators/OperatorRegister.h"
#include "shell/StationOptions.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(760, 460);
constexpr QSize kLeastSize(600, 320);

QLineEdit* textBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(kOperatorTextMax);
    return box;
}

} // namespace

TFormOperator::TFormOperator(const DeskContext& context, QWidget* parent)
    : RegisterWindow(
        std::make_unique<OperatorSource>(
            context.signedIn, [&context] { return context.options.defaultPassword; }, [this] { return codeFilter(); }),
        context.data, parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFormOperator"));
    setWindowTitle(kCaption);
    setColumns({ { QStringLiteral("OptCode"), QStringLiteral("工号") },
        { QStringLiteral("OptName"), QStringLiteral("姓名") }, { QStringLiteral("OptGroup"), QStringLiteral("分组") },
        { QStringLiteral("OptLevel"), QStringLiteral("级别") } });
    button(RegisterButton::Query)->setText(QStringLiteral("查找"));
    button(RegisterButton::Query)
        ->setToolTip(QStringLiteral("列出工号含“操作员工号”框中文字的操作员；框为空时列出全部"));
    buildFields();

    // "增加" starts a new operator at the lowest level.
    connect(button(RegisterButton::Add), &QPushButton::clicked, this, [this] { m_seLevel->setValue(1); });
    // "执行" shows the level refusal with its Abort button and takes the
    // operator back to the level box.
    if (auto* execute = findChild<QPushButton*>(QStringLiteral("btnExecute"))) {
        disconnect(execute, &QPushButton::clicked, this, nullptr);
        connect(execute, &QPushButton::clicked, this, &TFormOperator::onExecute);
    }
    // "取消" lists every operator again, whatever the code box holds.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("btnCancel"))) {
        disconnect(cancel, &QPushButton::clicked, this, nullptr);
        connect(cancel, &QPushButton::clicked, this, [this] {
            m_listAll = true;
            flow().cancel();
        });
    }

    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(this)));
    RestoreWindowGeometry(this);
    m_edtUserCode->setFocus(Qt::OtherFocusReason);
}

TFormOperator::~TFormOperator() = default;

void TFormOperator::buildFields()
{
    QWidget* area = fieldsArea();
    auto* column = new QVBoxLayout(area);
    auto* form = new QFormLayout;
    m_edtUserCode = textBox(area, QStringLiteral("edtUserCode"));
    m_edtOptName = textBox(area, QStringLiteral("edtOptName"));
    m_edtOptGroup = textBox(area, QStringLiteral("edtOptGroup"));
    m_seLevel = new QSpinBox(area);
    m_seLevel->setObjectName(QStringLiteral("seLevel"));
    m_seLevel->setRange(kOperatorLevelMin, kOperatorLevelMax);
    m_seLevel->setValue(1);
    m_seLevel->setToolTip(QStringLiteral("1-3：能给的级别最高为您自己的级别，且不超过 3（管理员）"));

    const QList<std::pair<QString, QWidget*>> rows
        = { { QStringLiteral("操作员工号："), m_edtUserCode }, { QStringLiteral("操作员姓名："), m_edtOptName },
              { QStringLiteral("分组："), m_edtOptGroup }, { QStringLiteral("级别："), m_seLevel } };
    for (const auto& [caption, box] : rows) {
        auto* label = new QLabel(caption, area);
        label->setBuddy(box);
        box->setAccessibleName(caption.chopped(1));
        form->addRow(label, box);
    }
    column->addLayout(form);
    // Enter moves from box to box; in the level box it does "执行" while it
    // is offered, so an operator is entered from the keyboard alone.
    connect(m_edtUserCode, &QLineEdit::returnPressed, m_edtOptName, [this] { m_edtOptName->setFocus(); });
    connect(m_edtOptName, &QLineEdit::returnPressed, m_edtOptGroup, [this] { m_edtOptGroup->setFocus(); });
    connect(m_edtOptGroup, &QLineEdit::returnPressed, m_seLevel, [this] { m_seLevel->setFocus(); });
    m_seLevel->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("（提示：输入 空值 查询全部记录）"), area);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* password = new QLabel(QStringLiteral("新增的操作员使用初始密码，请其登录后在“修改密码”中改掉。"), area);
    password->setObjectName(QStringLiteral("lblPasswordHint"));
    password->setWordWrap(true);
    column->addWidget(password);
    column->addStretch();
}

bool TFormOperator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_seLevel && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto* execute = findChild<QPushButton*>(QStringLiteral("btnExecute"));
                execute && execute->isVisibleTo(this))
                execute->click();
            return true;
        }
    }
    return RegisterWindow::eventFilter(watched, event);
}

QString TFormOperator::codeFilter()
{
    if (m_listAll) {
        m_listAll = false;
        return {};
    }
    return m_edtUserCode ? m_edtUserCode->text() : QString();
}

void TFormOperator::onExecute()
{
    const RegisterResult result = flow().execute(readFields());
    if (result.ok || result.message.isEmpty())
        return;
    if (result.message == kOperatorLevelExceeded) {
        m_context.prompt().warning(result.message, PromptButtons::Abort);
        m_seLevel->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_context.prompt().warning(
        result.message, result.message == kOperatorCodeExists ? PromptButtons::Ok : PromptButtons::Abort);
}

void TFormOperator::clearFields()
{
    m_edtUserCode->clear();
    m_edtOptName->clear();
    m_edtOptGroup->clear();
    m_seLevel->setValue(1);
}

void TFormOperator::fillFields(const RegisterFields& row)
{
    m_edtUserCode->setText(row.value(QStringLiteral("OptCode")).toString());
    m_edtOptName->setText(row.value(QStringLiteral("OptName")).toString());
    m_edtOptGroup->setText(row.value(QStringLiteral("OptGroup")).toString());
    m_seLevel->setValue(row.value(QStringLiteral("OptLevel")).toInt());
}

RegisterFields TFormOperator::readFields() const
{
    return { { QStringLiteral("OptCode"), m_edtUserCode->text() }, { QStringLiteral("OptName"), m_edtOptName->text() },
        { QStringLiteral("OptGroup"), m_edtOptGroup->text() }, { QStringLiteral("OptLevel"), m_seLevel->value() } };
}

void TFormOperator::done(int result)
{
    SaveWindowGeometry(this);
    RegisterWindow::done(result);
}

void OpenOperators(const DeskContext& context, QWidget* parent)
{
    TFormOperator window(context, parent);
    window.exec();
}

} // namespace desk
