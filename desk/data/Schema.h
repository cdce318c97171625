#pragma once

#include "SqlDialect.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace desk {

// The base tables of a new station database, as an installation delivers
// them: every table except what the start-up upgrade adds (`UpgradeSchema`
// adds IsProcess, DownloadStatus, SavePic, HistoryMessage, trgDongHao /
// trgDanYuanHao, delFlag / downloadflag and, for databases that predate it,
// HistReadCard.ExpDate, and HistReadCard.StationName), plus the indexes the look-ups
// use. Written for SQLite directly.
QStringList BaseSchemaStatements();
// The same tables and indexes for `engine`: on PostgreSQL the keys count up
// from an identity; every column keeps its SQLite type and values.
QStringList BaseSchemaStatements(dialect::SqlEngine engine);

// One step of the start-up upgrade: when `table` lacks `column` (compared
// without regard to case), or, with `column` empty, when there is no table
// named exactly `table`, `statement` runs through the statement executor.
// `followUp` statements run quietly after it succeeded (indexes: a database
// works without them, only slower). Steps are independent: a failing one is
// reported and the next one runs.
struct UpgradeStep {
    QString table;
    QString column;
    QString statement;
    QStringList followUp;
};

// The start-up upgrade of a database made by an older station, in the order
// the steps run.
QList<UpgradeStep> UpgradeSteps();

// The tables BaseSchemaStatements() creates: every station database has
// them all.
QStringList BaseTableNames();

// The statement that stores one operator; placeholders :OptCode, :OptName,
// :OptGroup, :OptLevel, :Pw.
QString InsertOperatorStatement();

// The start-up history purge: the three deletes of rows older than `cutoff`,
// in the order they run.
QStringList HistoryPurgeStatements(const QDate& cutoff);

} // namespace desk
