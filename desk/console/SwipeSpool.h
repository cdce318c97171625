#pragma once

#include "link/Frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace desk {

// The file in the station's data folder that keeps the swipes the database
// has not taken yet.
inline const QString kSwipeSpoolFileName = QStringLiteral("swipes.spool");

// One swipe as it arrived, before any look-up in the registers: what the door
// host reported, when, and the key that makes its row unique.
struct RawSwipe {
    QString key;
    SwipeReport report;
    QDateTime arrival;
};

// The swipes not yet in the database, kept on disk so that a station closed
// or killed during an outage loses none. One line per swipe, with a check
// sum; appends are one write each, synced before they return. A line cut
// short by a crash (or damaged) is skipped when read, and a torn last line is
// cut off so the next append starts a line of its own. The file is for the
// owner only.
class SwipeSpool final {
public:
    explicit SwipeSpool(QString path);

    const QString& path() const { return m_path; }

    struct Loaded {
        QList<RawSwipe> swipes; // in the order they were appended
        int skipped = 0; // lines that were damaged or cut short
        QString error; // the file exists but could not be read
    };
    // Reads every whole record; no file is an empty spool.
    Loaded load();

    // Appends the swipes in one write and syncs the file. On failure the
    // file is as it was before (`error` says why).
    bool append(const QList<RawSwipe>& swipes, QString* error = nullptr);

    // Empties the file (synced): every swipe in it is in the database.
    bool clear(QString* error = nullptr);

    // One record's line, with its line end, and back; nullopt for a line
    // that is not a whole, undamaged record.
    static QByteArray encode(const RawSwipe& swipe);
    static std::optional<RawSwipe> decode(QByteArrayView line);

private:
    QString m_path;
};

} // namespace desk
