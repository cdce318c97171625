#pragma once

#include <QDateTime>
#include <QString>

namespace deskbench {

// The swipe store of the figures of record, filled through the engine's C
// interface: `cards` registered cards and `swipes` old swipe rows, the last
// one taken a second before `lastOccur`, one per second before it.
bool fillSwipeStore(const QString& path, int swipes, int cards, const QDateTime& lastOccur);

// The engine's own rate for what the station does per swipe: one durable
// insert of the row (its own commit) and the live list's top-15 select.
// `counter` numbers the cards used, across runs.
double rawSwipeRate(const QString& path, int count, int cards, int& counter, const QDateTime& occur);

} // namespace deskbench
