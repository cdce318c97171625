#include "WorkDialog.h"

#include "WindowGeometry.h"

namespace desk {

WorkDialog::WorkDialog(QWidget* parent)
    : QDialog(parent)
{
}

WorkDialog::~WorkDialog() = default;

// Escape and the close box come here through reject(), "确定" through
// accept(): one place decides.
void WorkDialog::done(int result)
{
    if (busy()) {
        closeRefused();
        return;
    }
    aboutToClose();
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
