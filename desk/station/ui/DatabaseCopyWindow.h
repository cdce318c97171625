#pragma once

#include "data/DatabaseCopy.h"
#include "shell/StationOptions.h"
#include "widgets/WorkDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace desk {

struct DeskContext;

enum class CopyDirection {
    ToServer, // the station's file into an empty database on a server
    FromServer, // a database on a server into a new file
};

// "复制到数据库服务器" / "从数据库服务器复制回本地文件": the server's address
// as `[Database]` in Desk.ini names it (the password stays in its password
// file and is never asked for, shown or logged), the file on the station's
// side, then the copy with its progress, a stop, and the rows per table of
// both sides at the end. Nothing is left in the target unless every table
// came across whole.
class TfrmCopyDatabase final : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCopyDatabase)

public:
    static inline const QString kToServerCaption = QStringLiteral("复制到数据库服务器");
    static inline const QString kFromServerCaption = QStringLiteral("从数据库服务器复制回本地文件");

    // `file`: the station's database (ToServer) or the file suggested to
    // write (FromServer); `liveFile` is never written over. `server` fills
    // the address boxes.
    TfrmCopyDatabase(const DeskContext& context, CopyDirection direction, const QString& file, const QString& liveFile,
        const DatabaseOptions& server, QWidget* parent = nullptr);
    ~TfrmCopyDatabase() override;

    bool busy() const override { return m_busy; }
    // The server's address as the boxes give it.
    DatabaseOptions server() const;
    // The last copy's report (empty before the first).
    const CopyReport& report() const { return m_report; }
    // Runs the copy as "开始复制" does.
    void start();

protected:
    void closeRefused() override;

private:
    void chooseFile();
    void choosePasswordFile();
    void showReport();
    void setRunning(bool running);
    bool progress(qint64 done, qint64 total, const QString& table);

    const DeskContext& m_context;
    CopyDirection m_direction;
    QString m_localFile;
    QString m_liveFile;
    DatabaseOptions m_suggested; // keeps the timeouts of the options file
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_passwordFile = nullptr;
    QLineEdit* m_file = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_state = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_copyReport = nullptr;
    QList<QWidget*> m_inputs;
    bool m_busy = false;
    bool m_stopAsked = false;
    CopyReport m_report;
};

} // namespace desk
