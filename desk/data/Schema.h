#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace desk {

// The base tables of a new station database, as an installation delivers
// them: every table except what the start-up upgrade adds (`UpgradeSchema`
// adds IsProcess, DownloadStatus, SavePic, HistoryMessage, trgDongHao /
// trgDanYuanHao and delFlag / downloadflag), plus the indexes the look-ups
// use. Written for SQLite directly.
QStringList BaseSchemaStatements();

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
