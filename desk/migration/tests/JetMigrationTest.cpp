/*
 * Runs the Jet migration on fixture databases and compares the outcome with manifest.json, which
 * holds the expected hash, rows, counts and sample values of each fixture. The first suite
 * migrates straight from fixture to a temporary target, reopens that target through TDataModule1
 * and checks rows, aggregates, text, schema and sign-in. The second feeds damaged files and
 * expects a refusal with no target left behind. The last two tests go through
 * MigrateStationDatabase, where the database is replaced at its own path, so they also check the
 * kept copy, the log and the untouched file after a failure. Password hashing cost is state
 * outside the tests, so those that lower it set it back to Interactive.
 */
#include "migration/JetMigration.h"

#include "data/DataModule.h"
#include "operators/Operators.h"
#include "operators/Password.h"
#include "shell/DataLocation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk {
namespace {

// DESK_JET_FIXTURES has to be a string literal supplied by the build, because QStringLiteral
// accepts nothing else.
const QString kFixtures = QStringLiteral(DESK_JET_FIXTURES);

// Gives the manifest entry of one fixture. A manifest that cannot be opened records a failure but
// does not stop the test; it then yields an empty object, as does a file name the manifest does
// not list.
QJsonObject Manifest(const QString& file)
{
    QFile f(kFixtures + QStringLiteral("/manifest.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object()[QStringLiteral("files")].toObject()[file].toObject();
}

// Lower-case hex digest, the form the manifest is compared in. An unreadable file gives an empty
// text, which equals no real digest.
QString Sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// The stored value in the manifest's terms: dates as "YYYY-MM-DD HH:MM:SS",
// Yes/No as true/false, numbers as numbers, null as null.
QJsonValue AsManifest(const SqlRows& rows, qsizetype row, const QString& column, const QString& type)
{
    // Null is tested before the type, since the conversions below would turn a null into 0, false
    // or an empty text and hide the difference.
    const QVariant v = rows.value(row, column);
    if (v.isNull())
        return QJsonValue::Null;
    if (type.startsWith(QLatin1String("Date/Time")))
        return rows.dateTime(row, column).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Any non-zero number counts as true, so the comparison does not depend on whether a set flag
    // is stored as 1 or -1.
    if (type.startsWith(QLatin1String("Yes/No")))
        return v.toInt() != 0;
    if (type.startsWith(QLatin1String("Text")))
        return v.toString();
    // Every remaining type is compared as a whole number.
    return v.toLongLong();
}

// Compares one stored row with the manifest's values, column by column. The ASSERT below leaves
// only this function, so the caller goes on with its next row.
void ExpectRow(TDataModule1& db, const QString& table, const QJsonObject& columns, const QString& key,
    const QJsonObject& expected, int ordinal)
{
    // A table with a key is looked up by the key value of the expected row. One without is read by
    // position: ordinal 2 becomes "limit 1 offset 2", the third row by rowid. Table and column
    // names are put into the text because only values can be bound.
    const SqlRows rows = key.isEmpty()
        ? db.Query(QStringLiteral("select * from %1 order by rowid limit 1 offset %2").arg(table).arg(ordinal))
        : db.Query(QStringLiteral("select * from %1 where %2 = :k").arg(table, key),
            { { QStringLiteral("k"), expected[key].toInteger() } });
    ASSERT_TRUE(rows.ok && rows.size() == 1) << table.toStdString() << " row " << ordinal;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // The declared type comes from the manifest, not from the new database, so a column that
        // arrives with another type still has to read back as the old value.
        const QString type = columns[it.key()].toString();
        if (table == QLatin1String("Operator") && it.key() == QLatin1String("Pw"))
            continue; // hashed on the way: checked by signing in
        EXPECT_EQ(AsManifest(rows, 0, it.key(), type), it.value())
            << table.toStdString() << '.' << it.key().toStdString() << " row " << ordinal;
    }
}

// Each parameter gets a fresh fixture object and with it an own temporary directory, so both runs
// can use the same target name.
class FixtureMigration : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Migration and the sign-in checks hash passwords, which at the interactive cost would
        // dominate the run time.
        setPasswordHashCost(PasswordHashCost::Minimum);
        // A fatal failure in SetUp skips the test body, while TearDown still runs and restores the
        // cost.
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { setPasswordHashCost(PasswordHashCost::Interactive); }
    QTemporaryDir m_dir;
};

// Checks one fixture from the report down to single values. The later steps read the migrated
// file, so a failed migration or open ends the test at once.
TEST_P(FixtureMigration, EveryRowAndValueArrivesAndTheReportShowsNoDifference)
{
    const QString name = QString::fromLatin1(GetParam());
    const QJsonObject manifest = Manifest(name);
    const QString source = kFixtures + u'/' + name;
    const QString target = m_dir.filePath(QStringLiteral("new.GRes"));
    const MigrationReport report = MigrateJetDatabase(source, target, &HashPassword);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // The digest is taken after the migration, so a write to the source during the run would show
    // here.
    EXPECT_EQ(Sha256(source), manifest[QStringLiteral("sha256")].toString()) << "the old file is only read";

    TDataModule1 db;
    ASSERT_TRUE(db.open(target).ok);
    const QJsonObject tables = manifest[QStringLiteral("tables")].toObject();
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const QJsonObject table = it.value().toObject();
        const int rows = table[QStringLiteral("rows")].toInt();
        // Report entries are found by name, so their order is free. The search starts from the
        // manifest's tables; further tables in the report are not looked at.
        const auto reported = std::find_if(
            report.tables.begin(), report.tables.end(), [&](const MigratedTable& t) { return t.name == it.key(); });
        // Has to be fatal: the lines below dereference the iterator.
        ASSERT_NE(reported, report.tables.end()) << it.key().toStdString();
        EXPECT_TRUE(reported->matches());
        // matches() is the report's own verdict; the manifest's count ties it to what the fixture
        // really holds.
        EXPECT_EQ(reported->written, rows) << it.key().toStdString();
        const QJsonArray first = table[QStringLiteral("first_rows")].toArray();
        for (int i = 0; i < first.size(); ++i)
            ExpectRow(db, it.key(), table[QStringLiteral("columns")].toObject(),
                table[QStringLiteral("primary_key")].toString(), first[i].toObject(), i);
    }

    // Aggregates over whole tables.
    const QJsonObject agg = manifest[QStringLiteral("aggregates")].toObject();
    // The object's keys are the opt values and its values the row counts. Reading through value(0)
    // gives 0 when a query returns no row, so that case fails as a wrong count.
    const QJsonObject byOpt = agg[QStringLiteral("HistReadCard_rows_by_opt")].toObject();
    for (auto it = byOpt.begin(); it != byOpt.end(); ++it)
        EXPECT_EQ(db.Query(QStringLiteral("select count(*) from HistReadCard where opt = :o"),
                        { { QStringLiteral("o"), it.key() } })
                      .rows.value(0)
                      .value(0)
                      .toInt(),
            it.value().toInt())
            << it.key().toStdString();
    // Counts nulls alone: an empty text written in place of a null is not matched by "is null" and
    // lowers the number.
    EXPECT_EQ(db.Query(QStringLiteral("select count(*) from HistReadCard where XinMing is null")).rows[0][0].toInt(),
        agg[QStringLiteral("HistReadCard_null_XinMing")].toInt());
    EXPECT_EQ(db.Query(QStringLiteral("select count(*) from ZhuHuCard where ExpDate is null")).rows[0][0].toInt(),
        agg[QStringLiteral("ZhuHuCard_ExpDate_null")].toInt());
    // The aliases a and b give the two aggregates column names that dateTime() can look up.
    const SqlRows span = db.Query(QStringLiteral("select min(occur) as a, max(occur) as b from HistReadCard"));
    EXPECT_EQ(span.dateTime(0, QStringLiteral("a")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        agg[QStringLiteral("HistReadCard_occur_min")].toString());
    EXPECT_EQ(span.dateTime(0, QStringLiteral("b")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        agg[QStringLiteral("HistReadCard_occur_max")].toString());
    // Both flag counts are checked only when the manifest has the first of them, so an entry must
    // carry the two together.
    if (agg.contains(QStringLiteral("CardidNDoor_DelFlag_true"))) {
        EXPECT_EQ(db.Query(QStringLiteral("select count(*) from CardidNDoor where DelFlag <> 0")).rows[0][0].toInt(),
            agg[QStringLiteral("CardidNDoor_DelFlag_true")].toInt());
        EXPECT_EQ(
            db.Query(QStringLiteral("select count(*) from CardidNDoor where DownloadFlag <> 0")).rows[0][0].toInt(),
            agg[QStringLiteral("CardidNDoor_DownloadFlag_true")].toInt());
    }

    // Names that need every character of GBK and one beyond it, read whole.
    for (const QJsonValue& v : manifest[QStringLiteral("encoding_test_values")].toArray()) {
        const QJsonObject e = v.toObject();
        const QString table = e[QStringLiteral("table")].toString();
        // JSON keys are case-sensitive, so the spelling the entry uses has to be found before
        // e[key] can deliver the row number.
        const QString key = e.contains(QStringLiteral("Idx")) ? QStringLiteral("Idx") : QStringLiteral("idx");
        const SqlRows row = db.Query(
            QStringLiteral("select %1 from %2 where %3 = :k").arg(e[QStringLiteral("column")].toString(), table, key),
            { { QStringLiteral("k"), e[key].toInteger() } });
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row.rows[0][0].toString(), e[QStringLiteral("value")].toString());
    }
    // Exactly one note is expected for either fixture, and the fatal check guards the two index
    // accesses below.
    ASSERT_EQ(report.notes.size(), 1) << "the remark with an emoji is read from the file's own bytes and reported";
    EXPECT_EQ(report.notes[0].table, QStringLiteral("ZhuHuXinXi"));
    EXPECT_EQ(report.notes[0].column, QStringLiteral("BeiZhu"));

    // Columns and tables of later stations are there, for an old file too.
    for (const auto& [table, column] : { std::pair { "CardidNDoor", "DelFlag" }, { "DoorIP", "DownloadStatus" },
             { "HistReadCard", "ExpDate" }, { "HistReadCard", "trgDongHao" }, { "CallDayHistory", "SavePic" } })
        EXPECT_TRUE(db.FieldExists(QString::fromLatin1(table), QString::fromLatin1(column))) << table << '.' << column;
    EXPECT_TRUE(db.TableExists(QStringLiteral("HistoryMessage")));

    // Passwords are stored hashed, and the old ones still sign in.
    const SqlRows ops = db.Query(QStringLiteral("select Pw from Operator"));
    for (const QVariantList& r : ops.rows)
        EXPECT_TRUE(IsHashedPassword(r[0].toString()));
    // The quote in this password has to pass through the migration's hashing unchanged for the
    // sign-in to work.
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("0002"), QStringLiteral("abc'123")));
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("8888"), QStringLiteral("1234")));
    // Shows that the check can refuse at all. It is the single failure of a run and comes after
    // two successes, well below the five in a row after which SignInThrottle makes checks wait.
    EXPECT_FALSE(CheckOperator(db, QStringLiteral("8888"), QStringLiteral("6957")));
}

// Test names may not contain the dot or hyphen of the file names. Character 6 is '-' in
// "MyData-old.GRes", giving "Old", and '.' in "MyData.GRes", giving "Current".
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureMigration, ::testing::Values("MyData.GRes", "MyData-old.GRes"),
    [](const auto& info) { return std::string(info.param[6] == '-' ? "Old" : "Current"); });

// One damaged input: make turns the bytes of a good fixture into the bad file, and says is a UTF-8
// fragment that the error text must contain.
struct BadFile {
    const char* name;
    std::function<QByteArray(const QByteArray& good)> make;
    const char* says;
};

class BadJetFile : public ::testing::TestWithParam<BadFile> { };

// Writes the damaged bytes as a source file and expects both a fitting message and no file under
// the target name.
TEST_P(BadJetFile, IsRefusedWithAMessageAndNothingIsWritten)
{
    QTemporaryDir dir;
    QFile good(kFixtures + QStringLiteral("/MyData.GRes"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QString source = dir.filePath(QStringLiteral("old.GRes"));
    QFile bad(source);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(GetParam().make(good.readAll()));
    // Closing flushes the buffered bytes; without it the migration could read a shorter file than
    // the case intends.
    bad.close();
    const QString target = dir.filePath(QStringLiteral("new.GRes"));
    const MigrationReport report = MigrateJetDatabase(source, target, &HashPassword);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.error.contains(QString::fromUtf8(GetParam().says))) << report.error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

// The explicit length 16 keeps the closing zero byte of the SQLite header, which a plain C string
// would lose. The first two cases must fail at recognition, the third only while reading, the last
// on the version.
INSTANTIATE_TEST_SUITE_P(Files, BadJetFile,
    ::testing::Values(
        BadFile { "NotJet", [](const QByteArray&) { return QByteArray("SQLite format 3\0", 16); }, "不是旧版" },
        BadFile { "Empty", [](const QByteArray&) { return QByteArray(); }, "不是旧版" },
        // Cut after the catalogue: the table pages are missing.
        BadFile { "Truncated", [](const QByteArray& good) { return good.left(good.size() / 3); }, "无法读出" },
        BadFile { "Jet3",
            [](const QByteArray& good) {
                // A copy, because the good bytes arrive as a const reference; writing to b
                // detaches it from them.
                QByteArray b = good;
                b[0x14] = 0; // the version byte of the header page
                return b;
            },
            "另一种版本" }),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the migration in place, as a station does it, and then a second time on another old file.
TEST(StationMigration, ReplacesTheJetFileAndKeepsItAsideUnchanged)
{
    setPasswordHashCost(PasswordHashCost::Minimum);
    QTemporaryDir dir;
    const DataLocation location = DataLocation::at(dir.path());
    // Needed before the copy below, as QFile::copy does not create missing directories.
    ASSERT_TRUE(location.createDirectories());
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/MyData-old.GRes"), location.databaseFile()));
    // Taken before the migration, since afterwards this path holds the new database.
    const QString sha = Sha256(location.databaseFile());

    const MigrationReport report = MigrateStationDatabase(location, &HashPassword);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_FALSE(JetFile::looksLikeJet(location.databaseFile()));
    EXPECT_EQ(Sha256(report.keptAs), sha);
    EXPECT_TRUE(report.keptAs.startsWith(location.saveDirectory()));
    TDataModule1 db;
    ASSERT_TRUE(db.open(location.databaseFile()).ok);
    EXPECT_EQ(db.Query(QStringLiteral("select count(*) from HistReadCard")).rows[0][0].toInt(), 5000);
    // The file name has a variable part, hence the wildcard; the count check then proves that one
    // run writes one log.
    const QStringList logs = QDir(location.logDirectory()).entryList({ QStringLiteral("数据迁移-*.txt") });
    ASSERT_EQ(logs.size(), 1);
    QFile log(QDir(location.logDirectory()).filePath(logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("迁移完成")));
    // The table's log line is its name and three tab-separated counts, all 5000 when no row is
    // lost.
    EXPECT_TRUE(text.contains(QStringLiteral("HistReadCard\t5000\t5000\t5000")));
    // An open file cannot be deleted on Windows, so the database is closed before the removal
    // below.
    db.close();

    // A second old file of the same second never overwrites the first.
    ASSERT_TRUE(QFile::remove(location.databaseFile()));
    // QFile::copy refuses to overwrite, which is why the new database had to be removed first.
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/MyData-old.GRes"), location.databaseFile()));
    const MigrationReport again = MigrateStationDatabase(location, &HashPassword);
    ASSERT_TRUE(again.ok);
    // The two kept files need different names even when both runs fall into the same second.
    EXPECT_NE(again.keptAs, report.keptAs);
    EXPECT_TRUE(QFile::exists(report.keptAs));
    setPasswordHashCost(PasswordHashCost::Interactive);
}

// A station whose migration fails must find its database byte for byte as before, with nothing
// moved or left over.
TEST(StationMigration, AFailedMigrationLeavesTheOldFileInPlace)
{
    QTemporaryDir dir;
    const DataLocation location = DataLocation::at(dir.path());
    ASSERT_TRUE(location.createDirectories());
    QFile good(kFixtures + QStringLiteral("/MyData.GRes"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QFile cut(location.databaseFile());
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeps the first 300000 bytes, so the file begins like a good one but lacks its later pages.
    cut.write(good.readAll().left(300000));
    cut.close();
    // The digest is that of the cut file, the state the failed run has to preserve.
    const QString sha = Sha256(location.databaseFile());
    const MigrationReport report = MigrateStationDatabase(location, &HashPassword);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(Sha256(location.databaseFile()), sha);
    // An empty save directory shows that the old file was not moved or copied aside before the
    // failure.
    EXPECT_TRUE(QDir(location.saveDirectory()).isEmpty());
    EXPECT_FALSE(QFile::exists(location.databaseFile() + QStringLiteral(".migrating")));
}

} // namespace
} // namespace desk
