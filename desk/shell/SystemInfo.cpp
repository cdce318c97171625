#include "SystemInfo.h"

#include "Gbk.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace desk {

namespace L = SystemInfoLayout;

SystemInfo::SystemInfo()
    : m_bytes(Size, '\0')
{
}

void SystemInfo::overwrite(QByteArrayView bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), Size);
    if (n > 0)
        std::memcpy(m_bytes.data(), bytes.data(), static_cast<size_t>(n));
}

quint32 SystemInfo::u32(qsizetype offset) const
{
    return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
}

void SystemInfo::setU32(qsizetype offset, quint32 value)
{
    qToLittleEndian<quint32>(value, m_bytes.data() + offset);
}

bool SystemInfo::flag(qsizetype offset) const
{
    return m_bytes.at(offset) != '\0';
}

void SystemInfo::setFlag(qsizetype offset, bool on)
{
    m_bytes[offset] = on ? '\1' : '\0';
}

QString SystemInfo::text(qsizetype offset, qsizetype size) const
{
    return fromGbkField(QByteArrayView(m_bytes).sliced(offset, size));
}

qint32 SystemInfo::setText(qsizetype offset, qsizetype size, const QString& text)
{
    const QByteArray bytes = GbkFitting(text, size - 1);
    char* field = m_bytes.data() + offset;
    std::memset(field, 0, static_cast<size_t>(size));
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
    return static_cast<qint32>(bytes.size());
}

IpOctets SystemInfo::octets(qsizetype offset) const
{
    return { u32(offset), u32(offset + 4), u32(offset + 8), u32(offset + 12) };
}

void SystemInfo::setOctets(qsizetype offset, const IpOctets& octets)
{
    for (size_t i = 0; i < octets.size(); ++i)
        setU32(offset + 4 * static_cast<qsizetype>(i), octets[i]);
}

IpOctets SystemInfo::ConverterIp() const
{
    return octets(L::ConverterIp);
}
void SystemInfo::setConverterIp(const IpOctets& octets)
{
    setOctets(L::ConverterIp, octets);
}
qint32 SystemInfo::RemotePort() const
{
    return static_cast<qint32>(u32(L::RemotePort));
}
void SystemInfo::setRemotePort(qint32 port)
{
    setU32(L::RemotePort, static_cast<quint32>(port));
}
qint32 SystemInfo::LocalPort() const
{
    return static_cast<qint32>(u32(L::LocalPort));
}
void SystemInfo::setLocalPort(qint32 port)
{
    setU32(L::LocalPort, static_cast<quint32>(port));
}

QString SystemInfo::MusicFile() const
{
    return text(L::MusicFile, L::PathSize);
}
void SystemInfo::setMusicFile(const QString& t)
{
    setU32(L::MusicFileLen, static_cast<quint32>(setText(L::MusicFile, L::PathSize, t)));
}
qint32 SystemInfo::MusicFileLen() const
{
    return static_cast<qint32>(u32(L::MusicFileLen));
}
QString SystemInfo::MapFile() const
{
    return text(L::MapFile, L::PathSize);
}
void SystemInfo::setMapFile(const QString& t)
{
    setU32(L::MapFileLen, static_cast<quint32>(setText(L::MapFile, L::PathSize, t)));
}
qint32 SystemInfo::MapFileLen() const
{
    return static_cast<qint32>(u32(L::MapFileLen));
}
QString SystemInfo::TitlePicture() const
{
    return text(L::TitlePicture, L::PathSize);
}
void SystemInfo::setTitlePicture(const QString& t)
{
    setU32(L::TitlePictureLen, static_cast<quint32>(setText(L::TitlePicture, L::PathSize, t)));
}
qint32 SystemInfo::TitlePictureLen() const
{
    return static_cast<qint32>(u32(L::TitlePictureLen));
}
QString SystemInfo::TitleText() const
{
    return text(L::TitleText, L::PathSize);
}
void SystemInfo::setTitleText(const QString& t)
{
    setU32(L::TitleTextLen, static_cast<quint32>(setText(L::TitleText, L::PathSize, t)));
}
qint32 SystemInfo::TitleTextLen() const
{
    return static_cast<qint32>(u32(L::TitleTextLen));
}

quint32 SystemInfo::FrameColour() const
{
    return u32(L::FrameColour);
}
void SystemInfo::setFrameColour(quint32 colour)
{
    setU32(L::FrameColour, colour);
}
bool SystemInfo::ShowLocationBox() const
{
    return flag(L::ShowLocationBox);
}
void SystemInfo::setShowLocationBox(bool on)
{
    setFlag(L::ShowLocationBox, on);
}
bool SystemInfo::ColourAllBoxes() const
{
    return flag(L::ColourAllBoxes);
}
void SystemInfo::setColourAllBoxes(bool on)
{
    setFlag(L::ColourAllBoxes, on);
}
qint32 SystemInfo::HistoryDays() const
{
    return static_cast<qint32>(u32(L::HistoryDays));
}
void SystemInfo::setHistoryDays(qint32 days)
{
    setU32(L::HistoryDays, static_cast<quint32>(days));
}

QString SystemInfo::AlarmName(int index) const
{
    if (index < 0 || index >= L::AlarmNameCount)
        return {};
    return text(L::AlarmNames + index * L::AlarmNameSize, L::AlarmNameSize);
}

void SystemInfo::setAlarmName(int index, const QString& t)
{
    if (index < 0 || index >= L::AlarmNameCount)
        return;
    setText(L::AlarmNames + index * L::AlarmNameSize, L::AlarmNameSize, t);
}

qint32 SystemInfo::PatrolSeconds() const
{
    return static_cast<qint32>(u32(L::PatrolSeconds));
}
void SystemInfo::setPatrolSeconds(qint32 seconds)
{
    setU32(L::PatrolSeconds, static_cast<quint32>(seconds));
}
IpOctets SystemInfo::ManagementIp() const
{
    return octets(L::ManagementIp);
}
void SystemInfo::setManagementIp(const IpOctets& octets)
{
    setOctets(L::ManagementIp, octets);
}
bool SystemInfo::RecordEnabled() const
{
    return flag(L::RecordEnabled);
}
void SystemInfo::setRecordEnabled(bool on)
{
    setFlag(L::RecordEnabled, on);
}
qint32 SystemInfo::RecordSeconds() const
{
    return static_cast<qint32>(u32(L::RecordSeconds));
}
void SystemInfo::setRecordSeconds(qint32 seconds)
{
    setU32(L::RecordSeconds, static_cast<quint32>(seconds));
}
bool SystemInfo::SavePictureEnabled() const
{
    return flag(L::SavePictureEnabled);
}
void SystemInfo::setSavePictureEnabled(bool on)
{
    setFlag(L::SavePictureEnabled, on);
}
qint32 SystemInfo::SavePictureSeconds() const
{
    return static_cast<qint32>(u32(L::SavePictureSeconds));
}
void SystemInfo::setSavePictureSeconds(qint32 seconds)
{
    setU32(L::SavePictureSeconds, static_cast<quint32>(seconds));
}
qint32 SystemInfo::BaudRate() const
{
    return static_cast<qint32>(u32(L::BaudRate));
}
void SystemInfo::setBaudRate(qint32 baud)
{
    setU32(L::BaudRate, static_cast<quint32>(baud));
}
QString SystemInfo::ComPort() const
{
    return text(L::ComPort, L::ComPortSize);
}
void SystemInfo::setComPort(const QString& name)
{
    setText(L::ComPort, L::ComPortSize, name);
}
bool SystemInfo::UseRs485() const
{
    return flag(L::UseRs485);
}
void SystemInfo::setUseRs485(bool on)
{
    setFlag(L::UseRs485, on);
}
QString SystemInfo::AVConfigPath() const
{
    return text(L::AVConfigPath, L::PathSize);
}
void SystemInfo::setAVConfigPath(const QString& path)
{
    setText(L::AVConfigPath, L::PathSize, path);
}
bool SystemInfo::UseCheckByte() const
{
    return flag(L::UseCheckByte);
}
void SystemInfo::setUseCheckByte(bool on)
{
    setFlag(L::UseCheckByte, on);
}

QByteArray GbkFitting(const QString& text, qsizetype maxBytes)
{
    QByteArray out;
    if (maxBytes <= 0)
        return out;
    // GBK is stateless, so the encoding of a text is the encodings of its
    // characters one after the other; stop before the first that no longer fits.
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray one = toGbk(text.mid(i, width));
        if (out.size() + one.size() > maxBytes)
            break;
        out += one;
        i += width;
    }
    return out;
}

} // namespace desk
