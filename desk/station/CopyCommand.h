#pragma once

#include "data/DatabaseCopy.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace desk {

// The installer's command line form of the database copy:
//   buildingdesk --copy-database <from> <to> [--replace]
// Each side is a station database file, an options file ("*.ini") whose
// [Database] group names a server, or a server address
//   postgresql://user@host[:port]/database[?passfile=/path&connect_timeout=10]
// (the password only in the password file: an address that carries one is
// refused). A target file must not exist unless --replace, which keeps the
// old one aside. The report goes to `out`, progress and errors to `err`.
// Returns the process exit code: 0 copied, 1 failed, 2 wrong arguments.
int RunCopyDatabaseCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

// One side as the command line names it; false with the reason otherwise.
bool ParseDatabaseEnd(const QString& text, DatabaseEnd* end, QString* error);

} // namespace desk
