#include "FromUpdatePW.h"

#include "HashMaskStyle.h"

#include "context/DeskContext.h"
#include "operators/Operators.h"
#include "operators/PasswordChange.h"
#include "shell/Prompt.h"
#include "widgets/WindowGeometry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace desk {

namespace {

constexpr QSize kLaidOutSize(380, 170);

} // namespace

TfromUpdatePW::TfromUpdatePW(const DeskContext& context, QWidget* parent)
    : TfromUpdatePW(context.data, context.signedIn.OptCode, parent)
{
}

TfromUpdatePW::TfromUpdatePW(TDataModule1& db, const QString& optCode, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_optCode(optCode)
{
    setObjectName(QStringLiteral("TfromUpdatePW"));
    setWindowTitle(kCaption);
    build();
    resize(FitClientSize(kLaidOutSize, kLaidOutSize, AvailableArea(this)));
    m_edtOldPw->setFocus(Qt::OtherFocusReason);
}

TfromUpdatePW::~TfromUpdatePW()
{
    for (QLineEdit* box : { m_edtOldPw, m_edtNewPw1, m_edtNewPw2 })
        box->setStyle(nullptr);
    delete m_mask;
}

void TfromUpdatePW::build()
{
    auto* root = new QVBoxLayout(this);
    auto* who = new QLabel(QStringLiteral("操作员工号：%1").arg(m_optCode.left(64)), this);
    who->setObjectName(QStringLiteral("lblOptCode"));
    who->setTextFormat(Qt::PlainText);
    root->addWidget(who);

    m_mask = new HashMaskStyle;
    auto* form = new QFormLayout;
    const auto passwordBox = [this, form](const QString& name, const QString& caption) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setEchoMode(QLineEdit::Password);
        box->setStyle(m_mask);
        box->setAccessibleName(caption.chopped(1));
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        form->addRow(label, box);
        return box;
    };
    m_edtOldPw = passwordBox(QStringLiteral("edtOldPw"), QStringLiteral("原 密 码："));
    m_edtNewPw1 = passwordBox(QStringLiteral("edtNewPw1"), QStringLiteral("新 密 码："));
    m_edtNewPw2 = passwordBox(QStringLiteral("edtNewPw2"), QStringLiteral("确认密码："));
    root->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter moves from box to box and, in the last one, confirms: no button
    // also takes it.
    for (QPushButton* b : { ok, cancel }) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    root->addStretch();
    connect(m_edtOldPw, &QLineEdit::returnPressed, m_edtNewPw1, [this] { m_edtNewPw1->setFocus(); });
    connect(m_edtNewPw1, &QLineEdit::returnPressed, m_edtNewPw2, [this] { m_edtNewPw2->setFocus(); });
    connect(m_edtNewPw2, &QLineEdit::returnPressed, this, &TfromUpdatePW::onOk);
    connect(ok, &QPushButton::clicked, this, &TfromUpdatePW::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfromUpdatePW::onOk()
{
    const PasswordChangeResult result
        = ChangePassword(m_db, m_optCode, m_edtOldPw->text(), m_edtNewPw1->text(), m_edtNewPw2->text());
    // The typed passwords leave the window's memory at once.
    for (QLineEdit* box : { m_edtOldPw, m_edtNewPw1, m_edtNewPw2 })
        box->clear();
    m_changed = result.ok;
    if (!result.ok && !result.message.isEmpty())
        prompt().warning(result.message, PromptButtons::Abort);
    if (result.ok)
        accept();
    else
        reject();
}

void OpenPasswordChange(const DeskContext& context, QWidget* parent)
{
    TfromUpdatePW window(context, parent);
    window.exec();
}

} // namespace desk
