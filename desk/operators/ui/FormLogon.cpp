#include "FormLogon.h"

#include "HashMaskStyle.h"

#include "operators/Operators.h"
#include "shell/Prompt.h"
#include "widgets/WindowGeometry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

// The built-in face lives in this library's resources; a static library's
// resources must be registered by name.
static void initLogonResources()
{
    Q_INIT_RESOURCE(logon);
}

namespace desk {

namespace {

constexpr int kWidth = 581;
constexpr int kHeight = 425;

QLabel* faceLabel(QWidget* parent, const QString& text, int pointSize, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setGeometry(geometry);
    return label;
}

} // namespace

TFormLogon::TFormLogon(
    TDataModule1& db, const QString& mode, const QString& optCode, const QString& titlePicture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_db(db)
    , m_mode(mode)
    , m_optCode(optCode)
{
    initLogonResources();
    setObjectName(QStringLiteral("FormLogon"));
    setFixedSize(kWidth, kHeight);
    buildFace(titlePicture);
    applyMode();

    connect(m_btn1, &QPushButton::clicked, this, &TFormLogon::onBtn1);
    connect(m_password, &QLineEdit::returnPressed, this, &TFormLogon::onBtn1);
    // An operator-card reader types the code and Enter: the password follows
    // in its own box, masked, never in the code box in clear.
    connect(m_code, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_btn2, &QPushButton::clicked, this, &TFormLogon::reject);
    place(parent);
}

void TFormLogon::place(const QWidget* parent)
{
    // Signing out is asked over the window it closes; signing in, before any
    // window is up, in the middle of the screen. Either way the whole face
    // stays on the screen's free area.
    const QWidget* over = parent && parent->isVisible() ? parent->window() : nullptr;
    const QRect area = AvailableArea(over ? over : this);
    move(PlaceInside(size(), over ? over->frameGeometry() : area, area));
}

TFormLogon::~TFormLogon()
{
    // The box uses the style until it goes; take it off before the style is freed.
    m_password->setStyle(nullptr);
    delete m_maskStyle;
}

QString TFormLogon::versionText() const
{
    return m_version->text();
}

void TFormLogon::buildFace(const QString& titlePicture)
{
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(0, 0, kWidth, kHeight);
    m_image->setScaledContents(true);
    QPixmap face;
    if (!titlePicture.isEmpty() && QFileInfo(titlePicture).isFile())
        face.load(titlePicture);
    if (face.isNull())
        face.load(QStringLiteral(":/logon/logon_face.png"));
    m_image->setPixmap(face);

    faceLabel(this, QStringLiteral("IP联网门禁管理系统"), 24, QRect(0, 80, kWidth, 50));
    faceLabel(this, QStringLiteral("管理中心"), 16, QRect(0, 135, kWidth, 34));
    // The window has no title bar, so what it is for is written on its face.
    m_purpose = faceLabel(this, QString(), 12, QRect(0, 180, kWidth, 30));
    m_purpose->setObjectName(QStringLiteral("lblPurpose"));
    m_purpose->setStyleSheet(QStringLiteral("color: #ffe27a; background: transparent;"));

    m_version = new QLabel(QStringLiteral("Ver:") + QCoreApplication::applicationVersion(), this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version->setGeometry(kWidth - 200, kHeight - 34, 184, 20);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("EditGongHao"));
    m_code->setAccessibleName(QStringLiteral("操作员号"));
    m_code->setGeometry(215, 222, 180, 26);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EditMima"));
    m_password->setAccessibleName(QStringLiteral("密码"));
    m_password->setGeometry(215, 258, 180, 26);
    // Captions beside the two boxes; as buddies they also name the boxes for
    // screen readers.
    const auto caption = [this](const QString& text, int y, QLineEdit* box) {
        auto* label = new QLabel(text, this);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(150, y, 60, 26);
        label->setBuddy(box);
    };
    caption(QStringLiteral("操作员号"), 222, m_code);
    caption(QStringLiteral("密    码"), 258, m_password);
    m_maskStyle = new HashMaskStyle;
    m_password->setStyle(m_maskStyle);
    m_password->setEchoMode(QLineEdit::Password);

    m_btn1 = new QPushButton(this);
    m_btn1->setObjectName(QStringLiteral("btn1"));
    m_btn1->setGeometry(190, 300, 90, 30);
    m_btn2 = new QPushButton(this);
    m_btn2->setObjectName(QStringLiteral("btn2"));
    m_btn2->setGeometry(300, 300, 90, 30);
    // Enter belongs to the password box alone; no button may take it as the
    // dialog's default as well.
    for (QPushButton* button : { m_btn1, m_btn2 }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void TFormLogon::applyMode()
{
    QPalette codePalette = m_code->palette();
    if (isSignOut()) {
        m_code->setText(m_optCode);
        m_code->setReadOnly(true);
        codePalette.setColor(QPalette::Base, QColor(Qt::lightGray));
        m_btn1->setText(QStringLiteral("签退"));
        m_btn2->setText(QStringLiteral("取消"));
        setWindowTitle(QStringLiteral("系统退出"));
        m_purpose->setText(QStringLiteral("退出系统：请输入操作员 %1 的密码").arg(m_optCode));
        m_password->setFocus();
    } else {
        m_code->setReadOnly(false);
        codePalette.setColor(QPalette::Base, QColor(Qt::white));
        m_btn1->setText(QStringLiteral("签到"));
        m_btn2->setText(QStringLiteral("退出"));
        setWindowTitle(QStringLiteral("系统登陆"));
        m_purpose->setText(QStringLiteral("登录系统：请输入操作员号和密码"));
        m_code->setFocus();
    }
    m_code->setPalette(codePalette);
}

void TFormLogon::onBtn1()
{
    const QString code = m_code->text();
    if (CheckOperator(m_db, code, m_password->text())) {
        m_optCode = code;
        m_result = true;
        accept();
        return;
    }
    prompt().warning(QStringLiteral("用户或密码错误，请重新输入"));
    m_password->clear();
    m_password->setFocus();
}

} // namespace desk
