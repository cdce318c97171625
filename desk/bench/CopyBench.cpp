// The database copy of a large station, there and back: a file with
// 1,000,000 swipes, 100,000 cards and their door rows is copied into an
// empty database on the PostgreSQL test server and from there into a new
// file; the counts and a digest of every table's rows must be equal at both
// ends. Needs DESK_PG_TEST (see scripts/pg-test-server.sh);
// `deskbench copy-roundtrip` (DESKBENCH_SCALE scales the rows).
#include "Bench.h"
#include "SwipeRows.h"

#include "data/DataModule.h"
#include "data/DatabaseCopy.h"
#include "testkit/PgTestServer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using namespace Qt::StringLiterals;

// Rows and a digest of their values per table, read in key order.
QStringList digest(desk::TDataModule1& db)
{
    QStringList out;
    // Tables, and the columns further down, are sorted without regard to case, so the digest does
    // not depend on the order or spelling in which a database lists them.
    QStringList tables = db.TableNames();
    tables.sort(Qt::CaseInsensitive);
    for (const QString& table : tables) {
        QStringList columns = db.FieldNames(table);
        columns.sort(Qt::CaseInsensitive);
        // The place of idx among the sorted columns, needed later to read the key back out of a
        // row; -1 means the table has no such column.
        qsizetype key = -1;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (columns[c].compare(u"idx"_s, Qt::CaseInsensitive) == 0)
                key = c;
        }
        const bool keyed = key >= 0;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 count = 0;
        // Read in pages by key: a million rows at once would not fit.
        QVariant after = -1;
        // A keyed table is read in pages that each start above the last key seen and end with an
        // empty one: 45,000 rows take four queries, of 20,000, 20,000, 5,000 and 0 rows. A table
        // without idx is read in a single query, ordered by all its columns so that equal contents
        // give equal order.
        for (;;) {
            const desk::SqlRows rows = keyed ? db.Query(u"select "_s + columns.join(u',') + u" from "_s + table
                                               + u" where idx > :k order by idx limit 20000"_s,
                                           { { u"k"_s, after } })
                                             : db.Query(u"select "_s + columns.join(u',') + u" from "_s + table
                                                 + u" order by "_s + columns.join(u','));
            for (const QVariantList& row : rows.rows) {
                for (const QVariant& v : row) {
                    // The mark keeps a null apart from an empty string, since both turn into empty
                    // text below.
                    hash.addData(v.isNull() ? QByteArrayView("\x01n") : QByteArrayView("\x01v"));
                    // With the type in the digest, the number 1 and the text "1" count as
                    // different.
                    hash.addData(QByteArray::number(v.typeId()));
                    hash.addData(v.toString().toUtf8());
                }
            }
            count += rows.size();
            if (!keyed || rows.isEmpty())
                break;
            // The next page starts after this key; without this step the same page would be read
            // for ever.
            after = rows.rows.last().value(key);
        }
        // One line per table, such as "name count digest", with the first 16 hex digits of the
        // hash. These lines are what the two ends are compared by.
        out.append(
            u"%1 %2 %3"_s.arg(table.toLower()).arg(count).arg(QString::fromLatin1(hash.result().toHex().left(16))));
    }
    return out;
}

bool cardDoors(const QString& path, int cards)
{
    desk::TDataModule1 db;
    if (!db.open(path).ok || !db.beginTransaction())
        return false;
    QList<QVariantList> rows;
    // Card 123 becomes 0000000123 with 24, 3, 0 and 1: 1 + 123 % 50, then 1 + 2 % 4, a delFlag of
    // 0, and a downloadflag that is 1 for odd cards.
    for (int i = 0; i < cards; ++i)
        rows.append({ QString::number(i).rightJustified(10, u'0'), 1 + i % 50, 1 + (i / 50) % 4, 0, i % 2 });
    return db.InsertRows(
               u"CardidNDoor"_s, { u"CardID"_s, u"DongHao"_s, u"DanYuanHao"_s, u"delFlag"_s, u"downloadflag"_s }, rows)
        && db.commit();
}

void run()
{
    // Asked first, so a machine without the test server skips the run before any time goes into
    // filling a file.
    if (!desk::test::PgTestServer::admin()) {
        deskbench::note(u"copy-roundtrip: skipped, no DESK_PG_TEST server"_s);
        return;
    }
    // Small scales still copy at least 1,000 swipes and 100 cards.
    const int swipes = std::max(1000, static_cast<int>(1000000 * deskbench::scale()));
    const int cards = std::max(100, static_cast<int>(100000 * deskbench::scale()));
    QTemporaryDir dir;
    const QString original = dir.filePath(u"MyData.GRes"_s);
    QElapsedTimer t;
    t.start();
    {
        desk::TDataModule1 db;
        if (!db.open(original).ok) {
            deskbench::note(u"copy-roundtrip: cannot make the station file"_s);
            return;
        }
        db.UpgradeSchema();
    }
    // The fill is given a fixed date and time, not the clock's, so this input is the same in every
    // run.
    if (!deskbench::fillSwipeStore(original, swipes, cards, QDateTime(QDate(2026, 12, 31), QTime(12, 0)))
        || !cardDoors(original, cards)) {
        deskbench::note(u"copy-roundtrip: cannot fill the station file"_s);
        return;
    }
    deskbench::report(
        u"copy-roundtrip fill (%1 swipes, %2 cards)"_s.arg(swipes).arg(cards), t.elapsed() / 1000.0, u"s"_s);

    desk::test::PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    if (!options) {
        deskbench::note(u"copy-roundtrip: no scratch database: "_s + error);
        return;
    }
    // An end is described either by a file or by server options. onServer serves as the target of
    // the first copy and as the source of the second.
    desk::DatabaseEnd file;
    file.file = original;
    desk::DatabaseEnd onServer;
    onServer.options = *options;
    onServer.options.engine = desk::DatabaseOptions::Engine::PostgreSQL;
    desk::DatabaseEnd back;
    back.file = dir.filePath(u"back.GRes"_s);

    t.restart();
    const desk::CopyReport there = desk::CopyDatabase(file, onServer);
    const double thereSeconds = t.elapsed() / 1000.0;
    if (!there.ok) {
        deskbench::note(u"copy-roundtrip: file to server failed: "_s + there.error);
        return;
    }
    deskbench::report(u"copy-roundtrip file to server"_s, thereSeconds, u"s"_s);
    // The clock counts whole milliseconds, so a very quick copy can measure 0 s. The floor of
    // 0.001 keeps the division defined: 500 rows in 0 s print as 500,000 rows/s.
    deskbench::report(u"copy-roundtrip file to server rate"_s, there.rows / std::max(0.001, thereSeconds), u"rows/s"_s);

    t.restart();
    // Reads from the server, not from the original, so the new file can hold only what the first
    // copy brought there.
    const desk::CopyReport home = desk::CopyDatabase(onServer, back);
    const double homeSeconds = t.elapsed() / 1000.0;
    if (!home.ok) {
        deskbench::note(u"copy-roundtrip: server to file failed: "_s + home.error);
        return;
    }
    deskbench::report(u"copy-roundtrip server to file"_s, homeSeconds, u"s"_s);
    deskbench::report(u"copy-roundtrip server to file rate"_s, home.rows / std::max(0.001, homeSeconds), u"rows/s"_s);

    deskbench::note(home.text());
    // Taken after both copies, outside the measured times. The two station files are compared, and
    // each is opened in a block of its own, so the first is closed before the second is read.
    QStringList a, b;
    {
        desk::TDataModule1 db;
        (void)db.open(original);
        a = digest(db);
    }
    {
        desk::TDataModule1 db;
        (void)db.open(back.file);
        b = digest(db);
    }
    for (const QString& line : std::as_const(a))
        deskbench::note(u"  "_s + line);
    // The lists are equal only if both files have the same tables, and each table the same row
    // count and digest.
    deskbench::note(a == b ? u"copy-roundtrip: every table equal at both ends"_s
                           : u"copy-roundtrip: DIFFERENT after the round trip"_s);
}

const deskbench::Registrar registered("copy-roundtrip", run);

} // namespace
