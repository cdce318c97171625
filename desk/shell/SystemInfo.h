#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>

namespace desk {

// An IPv4 address as the settings record keeps it: four 32-bit integers, one
// octet each, most significant first. Users of an address take the low byte.
using IpOctets = std::array<quint32, 4>;

// Byte offsets of the fields of the settings record (little-endian, GBK texts
// zero-terminated inside their fixed fields).
namespace SystemInfoLayout {
inline constexpr qsizetype ConverterIp = 0;
inline constexpr qsizetype RemotePort = 16;
inline constexpr qsizetype LocalPort = 20;
inline constexpr qsizetype MusicFile = 24;
inline constexpr qsizetype MusicFileLen = 280;
inline constexpr qsizetype MapFile = 284;
inline constexpr qsizetype MapFileLen = 540;
inline constexpr qsizetype TitlePicture = 544;
inline constexpr qsizetype TitlePictureLen = 800;
inline constexpr qsizetype TitleText = 804;
inline constexpr qsizetype TitleTextLen = 1060;
inline constexpr qsizetype FrameColour = 1064;
inline constexpr qsizetype ShowLocationBox = 1068;
inline constexpr qsizetype ColourAllBoxes = 1069;
inline constexpr qsizetype HistoryDays = 1072;
inline constexpr qsizetype AlarmNames = 1076;
inline constexpr qsizetype PatrolSeconds = 1128;
inline constexpr qsizetype ManagementIp = 1132;
inline constexpr qsizetype RecordEnabled = 1156;
inline constexpr qsizetype RecordSeconds = 1160;
inline constexpr qsizetype SavePictureEnabled = 1164;
inline constexpr qsizetype SavePictureSeconds = 1168;
inline constexpr qsizetype BaudRate = 1172;
inline constexpr qsizetype ComPort = 1176;
inline constexpr qsizetype UseRs485 = 1184;
inline constexpr qsizetype AVConfigPath = 1185;
inline constexpr qsizetype UseCheckByte = 1441;
inline constexpr qsizetype Reserved = 1442;

inline constexpr qsizetype PathSize = 256;
inline constexpr qsizetype AlarmNameSize = 10;
inline constexpr qsizetype AlarmNameCount = 5;
inline constexpr qsizetype ComPortSize = 5;
inline constexpr qsizetype Size = 66980;

static_assert(MusicFileLen == MusicFile + PathSize);
static_assert(TitleTextLen == TitleText + PathSize);
static_assert(PatrolSeconds == AlarmNames + AlarmNameSize * AlarmNameCount + 2);
static_assert(UseCheckByte == AVConfigPath + PathSize);
static_assert(Size == Reserved + 65538);
} // namespace SystemInfoLayout

// The installation settings: one fixed-size record, held in memory for the
// whole run and stored byte for byte in "SystemInfo.dat". The record is its
// bytes; the accessors read and write the fields in place, so that bytes no
// accessor knows (the reserved stretches) go back to the file as they came.
class SystemInfo final {
public:
    static constexpr qsizetype Size = SystemInfoLayout::Size;

    // All zero.
    SystemInfo();

    const QByteArray& bytes() const { return m_bytes; }
    // Copies `bytes` over the record from its start; a shorter array leaves
    // the rest as it was, bytes past the record's end are ignored.
    void overwrite(QByteArrayView bytes);

    IpOctets ConverterIp() const;
    void setConverterIp(const IpOctets& octets);
    qint32 RemotePort() const;
    void setRemotePort(qint32 port);
    qint32 LocalPort() const;
    void setLocalPort(qint32 port);

    // The path and title texts: at most 255 GBK bytes are kept (never half a
    // character); the setters also write the length field.
    QString MusicFile() const;
    void setMusicFile(const QString& text);
    qint32 MusicFileLen() const;
    QString MapFile() const;
    void setMapFile(const QString& text);
    qint32 MapFileLen() const;
    QString TitlePicture() const;
    void setTitlePicture(const QString& text);
    qint32 TitlePictureLen() const;
    QString TitleText() const;
    void setTitleText(const QString& text);
    qint32 TitleTextLen() const;

    quint32 FrameColour() const;
    void setFrameColour(quint32 colour);
    bool ShowLocationBox() const;
    void setShowLocationBox(bool on);
    bool ColourAllBoxes() const;
    void setColourAllBoxes(bool on);
    qint32 HistoryDays() const;
    void setHistoryDays(qint32 days);

    // Alarm input names 0..4, at most 9 GBK bytes each; an index out of range
    // reads as empty and writes nothing.
    QString AlarmName(int index) const;
    void setAlarmName(int index, const QString& text);

    qint32 PatrolSeconds() const;
    void setPatrolSeconds(qint32 seconds);
    IpOctets ManagementIp() const;
    void setManagementIp(const IpOctets& octets);
    bool RecordEnabled() const;
    void setRecordEnabled(bool on);
    qint32 RecordSeconds() const;
    void setRecordSeconds(qint32 seconds);
    bool SavePictureEnabled() const;
    void setSavePictureEnabled(bool on);
    qint32 SavePictureSeconds() const;
    void setSavePictureSeconds(qint32 seconds);
    qint32 BaudRate() const;
    void setBaudRate(qint32 baud);
    // At most 4 bytes ("COM1"), zero-terminated.
    QString ComPort() const;
    void setComPort(const QString& name);
    bool UseRs485() const;
    void setUseRs485(bool on);
    QString AVConfigPath() const;
    void setAVConfigPath(const QString& path);
    bool UseCheckByte() const;
    void setUseCheckByte(bool on);

    friend bool operator==(const SystemInfo& a, const SystemInfo& b) { return a.m_bytes == b.m_bytes; }

private:
    quint32 u32(qsizetype offset) const;
    void setU32(qsizetype offset, quint32 value);
    bool flag(qsizetype offset) const;
    void setFlag(qsizetype offset, bool on);
    QString text(qsizetype offset, qsizetype size) const;
    // Writes the text zero-terminated and zero-filled; returns its byte length.
    qint32 setText(qsizetype offset, qsizetype size, const QString& text);
    IpOctets octets(qsizetype offset) const;
    void setOctets(qsizetype offset, const IpOctets& octets);

    QByteArray m_bytes;
};

// GBK bytes of `text`, cut to at most `maxBytes` without splitting a character.
QByteArray GbkFitting(const QString& text, qsizetype maxBytes);

} // namespace desk
