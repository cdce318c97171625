#include "SettingsFile.h"

#include "Clock.h"
#include "Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace desk {

namespace F = SettingsFileLayout;

namespace {

constexpr char Signature[] = "MeadowlarkHallDesk\x01";
constexpr qsizetype SignatureSize = sizeof(Signature) - 1;
static_assert(SignatureSize == 19);

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QByteArray SettingsFileHeader()
{
    QByteArray header(F::HeaderSize, '\0');
    header.replace(0, SignatureSize, QByteArray(Signature, SignatureSize));
    header[F::VersionOffset] = F::Version;
    return header;
}

bool ReadSettings(QByteArrayView file, SystemInfo& record, QString* error)
{
    if (file.size() < F::HeaderSize) {
        setError(error, QStringLiteral("header is %1 bytes, %2 expected").arg(file.size()).arg(F::HeaderSize));
        return false;
    }
    if (!file.startsWith(QByteArrayView(Signature, SignatureSize))) {
        setError(error, QStringLiteral("not a settings file"));
        return false;
    }
    if (file.at(F::VersionOffset) != F::Version) {
        setError(error,
            QStringLiteral("format version %1, %2 expected")
                .arg(static_cast<quint8>(file.at(F::VersionOffset)))
                .arg(int(F::Version)));
        return false;
    }
    record.overwrite(file.sliced(F::HeaderSize));
    return true;
}

bool LoadSettings(const QString& path, SystemInfo& record, QString* error)
{
    if (path.trimmed().isEmpty()) {
        setError(error, QStringLiteral("no settings file named"));
        return false;
    }
    QFile file(path);
    if (!file.exists()) {
        setError(error, QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.read(F::FileSize);
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    QString why;
    if (!ReadSettings(bytes, record, &why)) {
        setError(error, QStringLiteral("%1: %2").arg(path, why));
        return false;
    }
    return true;
}

bool SaveSettings(const QString& path, const SystemInfo& record, QString* error)
{
    if (path.trimmed().isEmpty()) {
        setError(error, QStringLiteral("no settings file named"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray header = SettingsFileHeader();
    if (file.write(header) != header.size() || file.write(record.bytes()) != record.bytes().size()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

SystemInfo DefaultSettings()
{
    SystemInfo record;
    // Until its converters are registered, a new installation talks to this
    // machine, where doorsim can play the estate.
    record.setConverterIp({127, 0, 0, 1});
    record.setTitleText(QStringLiteral("欢迎使用智能楼宇联网管理系统"));
    record.setRemotePort(10001);
    record.setLocalPort(10000);
    record.setHistoryDays(90);
    record.setBaudRate(9600);
    record.setComPort(QStringLiteral("COM1"));
    record.setUseCheckByte(true);
    return record;
}

namespace {

// A refused file may be one a newer station wrote; the station saves its
// record over it at close, so the refused bytes are copied aside first.
QString keepRefusedCopy(const QString& path)
{
    const QString stamp = clock().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString copy = QStringLiteral("%1.%2.refused").arg(path, stamp);
    for (int n = 1; QFile::exists(copy); ++n)
        copy = QStringLiteral("%1.%2-%3.refused").arg(path, stamp).arg(n);
    return QFile::copy(path, copy) ? copy : QString();
}

} // namespace

SettingsStartResult LoadSettingsAtStartup(const QString& path, SystemInfo& record)
{
    SettingsStartResult result;
    record.setRemotePort(10001);
    record.setLocalPort(10000);
    if (!QFileInfo::exists(path)) {
        record = DefaultSettings();
        result.outcome
            = SaveSettings(path, record, &result.error) ? SettingsStart::Created : SettingsStart::CreateFailed;
    } else if (LoadSettings(path, record, &result.error)) {
        result.outcome = SettingsStart::Loaded;
    } else {
        result.outcome = SettingsStart::Refused;
        result.keptCopy = keepRefusedCopy(path);
        prompt().warning(QStringLiteral("打开项目文件失败"), PromptButtons::Ok);
    }
    record.setUseCheckByte(true);
    return result;
}

} // namespace desk
