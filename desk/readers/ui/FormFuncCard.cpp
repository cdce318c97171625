/*
 * Hosts the card panel in a dialog, sizes it to the screen area available, and on each show that
 * the program itself causes reloads the panel before applying the operator's level to it.
 */
#include "FormFuncCard.h"

#include "FrmCard1.h"

#include "context/DeskContext.h"
#include "operators/Operators.h"
#include "widgets/WindowGeometry.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace desk {

namespace {
// The size the host is laid out for, and the least the panel still works at.
constexpr QSize kLaidOutSize(1024, 765);
constexpr QSize kLeastSize(800, 540);
} // namespace

TFormFuncCard::TFormFuncCard(const DeskContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TFormFuncCard"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_panel = new TFrmCard1(context, this);
    layout->addWidget(m_panel);
    setMinimumSize(kLeastSize);
    resize(FitClientSize(kLaidOutSize, kLeastSize, AvailableArea(parent ? parent : this)));
    // Comes after resize() so that a restored geometry has the last word over the computed size.
    RestoreWindowGeometry(this);
}

TFormFuncCard::~TFormFuncCard() = default;

void TFormFuncCard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system also sends show events, for instance when a minimised window is restored;
    // those must not reload the panel.
    if (event->spontaneous())
        return;
    m_panel->refresh();
    m_panel->applyLevelRules(m_context.signedIn.OptLevel);
}

void TFormFuncCard::done(int result)
{
    // Saved before QDialog::done() hides the window. Accepting, rejecting and closing the dialog
    // pass through here.
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
