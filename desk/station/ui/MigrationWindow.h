#pragma once

#include "migration/JetMigration.h"

#include <QDialog>

#include <memory>

class QProgressDialog;
class QWidget;

namespace desk {

// "数据迁移报告": every table of the old database with the rows its
// definition holds, the rows read and the rows written, the values read a
// second way, and how the migration ended.
class TfrmMigrationReport final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMigrationReport)

public:
    explicit TfrmMigrationReport(const MigrationReport& report, QWidget* parent = nullptr);
    ~TfrmMigrationReport() override;

    static inline const QString kCaption = QStringLiteral("数据迁移报告");
};

// A progress box for the migration, table by table.
class MigrationProgressBox final : public MigrationObserver {
public:
    explicit MigrationProgressBox(QWidget* parent = nullptr);
    ~MigrationProgressBox() override;
    MigrationProgressBox(const MigrationProgressBox&) = delete;
    MigrationProgressBox& operator=(const MigrationProgressBox&) = delete;

    void tableStarted(const QString& table, int rows) override;
    void rowsDone(int done, int rows) override;

private:
    QWidget* m_parent;
    std::unique_ptr<QProgressDialog> m_box;
};

} // namespace desk
