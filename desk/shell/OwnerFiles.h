#pragma once

#include <QString>

namespace desk {

// The station's files hold operators' password hashes, the installation's
// addresses and the logs of who did what: they are created for the account
// that runs the station only (folders 0700, files 0600). Files and folders
// that already exist keep the permissions an administrator gave them.

// Creates `directory` and any missing parent; every folder this call creates
// is for the owner only. False when it could not be created.
bool MakeOwnerDirectory(const QString& directory);

// Gives an existing file to the owner only (read and write).
bool RestrictToOwner(const QString& file);

// Copies a file the station is about to replace beside it, as
// "<file>.<yyyyMMdd-hhmmss>.refused" (a counter is added when that name is
// taken). Returns the copy's path, empty when no copy could be made.
QString KeepRefusedCopy(const QString& file);

} // namespace desk
