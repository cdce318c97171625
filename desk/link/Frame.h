#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace desk {

// Every frame handed to the forwarding service is built in a 62-byte buffer:
// 7 header bytes, the payload, one check byte.
inline constexpr int kOuterHeaderSize = 7;
inline constexpr int kMaxPayloadSize = 54;
inline constexpr int kMaxFrameSize = kMaxPayloadSize + 8;

// Report codes and the command codes the link itself knows about.
inline constexpr quint8 kReportAck = 0x73;
inline constexpr quint8 kReportSwipe = 0x74;
inline constexpr quint8 kCommandCheckMode = 0x99;
inline constexpr quint8 kCommandNetworkReset = 0x6B;

// XOR of the first `count` bytes, starting from 0. The count is one byte wide
// because no frame is longer than 255 bytes.
quint8 XorCheck(const quint8* bytes, quint8 count);
// The same over a view; a count past the view's end stops at its end.
quint8 XorCheck(QByteArrayView bytes, quint8 count);

// The operator's decimal text read as hexadecimal ("12" -> 0x12, "9" -> 0x09);
// -1 when the text is not a hexadecimal number (empty, "1x"). Callers send
// the low byte, so -1 travels as 0xFF and 100 as 0x00.
int PackNumber(const QString& text);
// The low byte of PackNumber, the form that goes on the wire.
quint8 PackedByte(const QString& text);

// A packed byte back into the operator's decimal number: the byte as
// hexadecimal with at least `digits` digits; "0" when that is not decimal
// (0x12 -> "12", 0x1A -> "0").
QString ByteToDecimalText(quint8 b, int digits);

// `n` in decimal with "0" prepended up to `width` characters.
QString ZeroPad(qint64 n, int width);

// The register's card-number form: the low 24 bits, 10 digits.
QString CardNumberText(quint32 value);
// A swiped card's number: all 32 bits, 10 digits.
QString SwipeCardNumberText(quint32 value);

// The outer frame around `payload` (0 to 54 bytes). Bytes 3 and 4 repeat
// payload bytes 3 and 4 (0xFF when the payload is shorter). Empty when the
// payload is longer than 54 bytes.
QByteArray BuildOuterFrame(QByteArrayView payload);

// An inner frame: 0x5A, code, length, building, unit, 0, 0, data, check byte.
// Empty when it would not fit a payload (more than 46 data bytes).
QByteArray BuildInnerFrame(quint8 code, quint8 building, quint8 unit, QByteArrayView data = {});

// The check-mode command payload: mode 0 tells the devices that frames carry
// the check byte, mode 1 that they do not.
QByteArray CheckModePayload(quint8 mode);
// The network reset command, an inner frame for every door host.
QByteArray NetworkResetFrame();

// Reports as the door hosts send them (inner frames): the acknowledgement and
// the card swipe (card number most significant byte first, verdict 1 = card
// accepted).
QByteArray BuildAckReport(quint8 building, quint8 unit, quint8 result);
QByteArray BuildSwipeReport(quint8 building, quint8 unit, quint32 card, quint8 verdict);

// The fields of a swipe report (an inner frame as the receive path cuts it).
struct SwipeReport {
    quint8 building = 0;
    quint8 unit = 0;
    quint32 card = 0;
    quint8 verdict = 0;
};
// The one reader of swipe reports. False when the report is not a swipe or
// too short to carry the whole card number (11 bytes); a report that ends
// before the verdict byte counts as not accepted.
inline constexpr int kSwipeReportMinSize = 11;
bool ParseSwipeReport(QByteArrayView report, SwipeReport* out);

// Trace notation of device frames: `prefix`, then every byte as " 0x" and
// two upper-case hex digits, except the length bytes (header byte 2 and body
// byte 2), which are a blank and the decimal number; " -- " between the
// header and the body.
QString TraceText(const QString& prefix, QByteArrayView header, QByteArrayView body);
// "Snd data: " for a whole outer frame (7 header bytes, then the rest).
QString SendTraceText(QByteArrayView frame);

inline const QString kSendTracePrefix = QStringLiteral("Snd data: ");
inline const QString kReceiveTracePrefix = QStringLiteral("  Rec data: ");

} // namespace desk
