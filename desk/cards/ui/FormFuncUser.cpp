/*
 * Wraps the card frame in a dialog, refreshing the frame on show and saving the window's geometry
 * on close.
 */
#include "FormFuncUser.h"

#include "FrmZhuHuCard.h"
#include "widgets/WindowGeometry.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace desk {

namespace {
// The smallest size at which the grid and the edit panel still show whole.
constexpr QSize kMinimum(900, 560);
} // namespace

TFormFuncUser::TFormFuncUser(const DeskContext& context, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormFuncUser"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_frame = new TfrmZhuHuCard(context, this);
    layout->addWidget(m_frame);
    setMinimumSize(kMinimum);
    resize(FitClientSize(QSize(kWidth, kHeight), kMinimum, AvailableArea(parent)));
    // Runs after the default size is set, so that a stored geometry can replace it.
    RestoreWindowGeometry(this);
}

TFormFuncUser::~TFormFuncUser() = default;

void TFormFuncUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as after minimising; they must not
    // restart the search.
    if (!event->spontaneous())
        m_frame->enter();
}

void TFormFuncUser::done(int result)
{
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
