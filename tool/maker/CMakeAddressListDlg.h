#pragma once

#include "AddressTable.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLineEdit;
class QPushButton;
class QSettings;
class QTableWidget;

namespace brindle {

class AddressSheetReader;
class Prompt;

// The address-table maker: imports host numbers and addresses from the first
// worksheet of a workbook into its list, and exports the list as the binary
// table the converters load. The list is the only store of the rows.
//
// Controls carry the object names "IDC_<id>" of their dialog IDs, as the
// tool's main dialog does: 1013 workbook path, 1033 open, 1034 import,
// 1037 export, 1036 clear, 1035 the list.
class CMakeAddressListDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMakeAddressListDlg)

public:
    explicit CMakeAddressListDlg(QWidget* parent = nullptr);
    ~CMakeAddressListDlg() override;

    // Seams: null restores the real boxes and file dialogs / the workbook
    // reader. The dialog does not own what it is given.
    void setPrompt(Prompt* prompt);
    void setReader(AddressSheetReader* reader);
    // Where the window's size and place are kept; null remembers nothing.
    void setSettings(QSettings* settings);

    // The list's rows, top to bottom.
    QList<AddressRow> rows() const;

    void OnOpen();
    void OnImport();
    void OnExport();
    void OnClear();

    void done(int result) override;

signals:
    // A table was written to `path`; the main dialog takes it as the file
    // to upload.
    void tableExported(const QString& path);

private:
    void buildControls();
    void appendRows(const QList<AddressRow>& rows);

    std::unique_ptr<Prompt> m_ownPrompt;
    std::unique_ptr<AddressSheetReader> m_ownReader;
    Prompt* m_prompt = nullptr;
    AddressSheetReader* m_reader = nullptr;
    QSettings* m_settings = nullptr;

    QLineEdit* m_path = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_clear = nullptr;
    QTableWidget* m_list = nullptr;
};

} // namespace brindle
