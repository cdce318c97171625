#pragma once

#include <QDialog>

namespace desk {

// A station window that runs device work. While busy() it cannot be closed
// (Escape, the close box, "退出", accept or reject): the run's waits let the
// window take events, and abandoning them would leave the station's one
// acknowledged wait and its console state behind. closeRefused() is told of
// each refused close (a window may stop its run there). Whenever the window
// does close, its geometry is remembered per user.
class WorkDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkDialog)

public:
    explicit WorkDialog(QWidget* parent = nullptr);
    ~WorkDialog() override;

    void done(int result) override;
    virtual bool busy() const = 0;

protected:
    virtual void closeRefused() { }
    // Just before the window closes (not when a close is refused).
    virtual void aboutToClose() { }
};

} // namespace desk
