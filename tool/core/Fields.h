#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace brindle {

// Conversions between the dialog's UTF-16 field texts and the GBK bytes that
// the converters speak.
QByteArray ToGbk(const QString& text);
// Decodes up to the first zero byte.
QString FromGbkField(QByteArrayView bytes);

// The one reading of an address the installer types (the target IP, the new
// IP, mask and gateway, the address table's "IP地址" column): the whole text
// is four dot-separated decimal parts of 0-255, each one to three ASCII
// digits, where only a one- or two-digit part may carry a leading zero ("01"
// is 1, "010" is refused). No hexadecimal, octal or shorter forms, no blanks.
// The address as a 32-bit number in host order (a.b.c.d gives
// a << 24 | b << 16 | c << 8 | d); nothing when the text is no such address.
std::optional<quint32> ParseIpv4(const QString& text);
// Whole-text checks of the address fields: ParseIpv4 succeeds.
bool IsValidIpv4(const QString& text);
// Six hexadecimal pairs separated by colons, the first octet a multiple of 4.
bool IsValidMac(const QString& text);

// The classic address conversion, as the converters read the addresses of
// their configuration file (the simulator does the same): "a.b.c.d", "a.b.c" (c 16 bits), "a.b"
// (b 24 bits), "a" (32 bits); each part decimal, octal with a leading 0 or
// hexadecimal with 0x; one trailing whitespace character ends the text. The
// result is the address as a 32-bit number in host order (a.b.c.d gives
// a << 24 | b << 16 | c << 8 | d); nothing when the text does not convert.
std::optional<quint32> InetAddr(QByteArrayView text);
std::optional<quint32> InetAddr(const QString& text);

// The IP field after a successful setting with auto-increment: add 1, and go
// on adding 1 while the lowest octet is 0 or 255 ("192.168.1.254" gives
// "192.168.2.1"). Nothing when the text is no address (ParseIpv4).
std::optional<QString> NextIpAddress(const QString& ipText);

// The MAC the one-second tick writes while "自动滚动" is checked: the six
// numbers (year * 4) mod 100, month, day, hour, minute, second in hexadecimal
// ("04:0C:1B:14:16:0C" at 20:22:12 on 27 December 2026).
QString TimeDerivedMac(const QDateTime& localTime);

// The decimal number at the start of the baud-rate combo text (leading white
// space skipped, digits read up to the first non-digit); 0 when there is none.
// A number beyond 32 bits is cut to its low 32 bits.
quint32 BaudRateFromText(const QString& text);

// The network settings as the dialog's fields hold them.
struct NetworkFields {
    QString mac; // 1004
    QString ip; // 1003
    QString mask; // 1006
    QString gateway; // 1008
    QString alias; // 1020
};

// "NICKNAME=..\r\nMAC=..\r\nIPADDR=..\r\nNETMASK=..\r\nGATEWAY=..\r\n" in GBK.
QByteArray ConfigurationText(const NetworkFields& fields);

} // namespace brindle
