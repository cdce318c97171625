#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace desk {

// What a column of an old station's table holds, as the station stores it.
enum class JetType { Integer, Real, Text, DateTime, Boolean, Other };

struct JetColumn {
    QString name;
    JetType type = JetType::Other;
};

struct JetTable {
    QString name;
    QList<JetColumn> columns;
    int expectedRows = 0; // the row count the file's table definition holds
};

// One value that could not be read as stored, for the report.
struct JetCellNote {
    QString table;
    int row = 0; // from 1, in the file's order
    QString column;
    QString text;
};

// Reads the tables of an old station's Jet 4 database file (MyData.GRes of
// the stations that ran on Access) through mdbtools' library.
//
// Values come typed: integers as qint64, Yes/No as bool, text as QString, SQL
// NULL as an invalid QVariant, dates as QDateTime with the wall-clock fields
// the old station stored (in UTC terms, so that no zone is applied; the
// station stores them as that text). Text and dates are decoded from the
// row's own bytes, so characters outside the Basic Multilingual Plane (an
// emoji in a remark) come back whole instead of the "??" the library's own
// conversion gives; such values are noted for the report.
class JetFile final {
public:
    JetFile();
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    // False with a message for the operator when the file cannot be read as
    // a Jet 4 database (missing, truncated, of another version, unreadable).
    bool open(const QString& path, QString* error);
    void close();

    // The user tables, in the file's order.
    const QList<JetTable>& tables() const { return m_tables; }
    const JetTable* table(const QString& name) const;

    // Calls `row` with each row's values in column order; stops early when it
    // returns false. Returns the number of rows read, or -1 with `error` when
    // the table cannot be read; notes on values read in a second way go to
    // `notes`.
    using RowSink = std::function<bool(const QVariantList& values)>;
    int readRows(const QString& table, const RowSink& row, QString* error, QList<JetCellNote>* notes = nullptr);

    // True when the file starts as a Jet or ACE database does, whatever its
    // version: the start-up check that tells an old station's file from ours.
    static bool looksLikeJet(const QString& path);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QList<JetTable> m_tables;
};

} // namespace desk
