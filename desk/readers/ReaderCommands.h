#pragma once

#include "cards/CardNumber.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace desk {

// Commands to a door host's card reader, as command payloads (code, building,
// unit, 0xFF, 0xFF, data count, data).
inline constexpr quint8 kCommandManagementCardAdd = 0x80;
inline constexpr quint8 kCommandManagementCardDelete = 0x85;
inline constexpr quint8 kCommandUnlockTime = 0x81;
inline constexpr quint8 kCommandConnectionTest = 0x7B;
inline constexpr quint8 kCommandCardStatusTest = 0x7C;

// The unlock time travels in one byte; 0 s would leave the lock shut.
inline constexpr int kUnlockTimeMin = 1;
inline constexpr int kUnlockTimeMax = 255;

// A building or unit number as the operator typed it: decimal digits only
// (blanks around them allowed), 0 to 99, the range of a packed byte. Nothing
// for any other text: "1x", "-1", "100" and the empty box would travel as
// 0xFF (every host) or wrap to another host.
std::optional<int> ParseUnitNumber(const QString& text);

// Management card add (0x80) or delete (0x85): ten bytes, the card as a
// 32-bit little-endian value. Building and unit are the operator's numbers
// (0 to 99), packed here.
QByteArray ManagementCardPayload(quint8 code, int building, int unit, const CardNumber& card);
// Unlock time (0x81): ten bytes, the seconds in byte 6, bytes 7 to 9 zero.
// Empty when the seconds are outside 1 to 255: the byte would wrap.
QByteArray UnlockTimePayload(int building, int unit, int seconds);
// Connection test (0x7B): six bytes, no data.
QByteArray ConnectionTestPayload(int building, int unit);
// Card status test (0x7C): nine bytes; the data count reads 4 while only the
// card's three low bytes follow, least significant first, as the readers take it.
QByteArray CardStatusTestPayload(int building, int unit, const CardNumber& card);

} // namespace desk
