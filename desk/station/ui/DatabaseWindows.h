#pragma once

#include "station/DatabaseBackup.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace desk {

struct DeskContext;

// What the station's database windows ask the operator to pick; tests
// answer in advance.
enum class DatabaseChoice {
    BackupFolder, // a folder for "备份数据库"
    Backup, // a copy to restore from
    OldDatabase, // an old station's Access file
};
using DatabaseChooser = std::function<QString(DatabaseChoice what, const QString& start)>;
// The file dialogs the operator sees.
QString ChooseWithDialog(QWidget* parent, DatabaseChoice what, const QString& start);

// "备份数据库": a copy of the live database, while the station goes on
// receiving swipes, into a folder the operator chooses ("save" to begin
// with). The copies already in the folder are listed.
class TfrmBackup final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBackup)

public:
    static inline const QString kCaption = QStringLiteral("备份数据库");
    TfrmBackup(const DeskContext& context, const QString& folder, QWidget* parent = nullptr);
    ~TfrmBackup() override;

    void setChooser(DatabaseChooser chooser) { m_choose = std::move(chooser); }
    QString folder() const;
    // The copy the last "备份" made (empty when it failed).
    QString lastCopy() const { return m_lastCopy; }

protected:
    void done(int result) override;

private:
    void browse();
    void backup();
    void listCopies();

    const DeskContext& m_context;
    DatabaseChooser m_choose;
    QLineEdit* m_folder = nullptr;
    QListWidget* m_copies = nullptr;
    QLabel* m_state = nullptr;
    QString m_lastCopy;
};

// "恢复数据库": choose a copy (those in "save" are listed, any other file
// can be chosen), see its date and row counts, confirm, and the station
// swaps it in through the restorer it was given.
class TfrmRestore final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRestore)

public:
    static inline const QString kCaption = QStringLiteral("恢复数据库");
    // `staged`: where the checked copy is put before it is swapped in.
    TfrmRestore(
        const DeskContext& context, const QString& saveFolder, const QString& staged, QWidget* parent = nullptr);
    ~TfrmRestore() override;

    void setChooser(DatabaseChooser chooser) { m_choose = std::move(chooser); }
    // Swaps the checked copy in; true when it is in use.
    using Restorer = std::function<bool(const StagedCopy&)>;
    void setRestorer(Restorer restorer) { m_restore = std::move(restorer); }
    QString chosenFile() const;

protected:
    void done(int result) override;

private:
    void browse();
    void choose(const QString& file);
    void restore();

    const DeskContext& m_context;
    QString m_saveFolder;
    QString m_staged;
    DatabaseChooser m_choose;
    Restorer m_restore;
    QListWidget* m_copies = nullptr;
    QLineEdit* m_file = nullptr;
    QTableWidget* m_info = nullptr;
    QPushButton* m_restoreButton = nullptr;
    StagedCopy m_copy;
};

} // namespace desk
