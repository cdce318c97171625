#include "SettingsFile.h"

#include "OwnerFiles.h"
#include "Prompt.h"

#include <QDir>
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
        setError(
            error, QStringLiteral("文件只有 %1 字节，连 %2 字节的文件头都不完整").arg(file.size()).arg(F::HeaderSize));
        return false;
    }
    if (!file.startsWith(QByteArrayView(Signature, SignatureSize))) {
        setError(error, QStringLiteral("文件头不是本系统的设置文件标记"));
        return false;
    }
    if (file.at(F::VersionOffset) != F::Version) {
        setError(error,
            QStringLiteral("格式版本为 %1，本系统只读版本 %2")
                .arg(static_cast<quint8>(file.at(F::VersionOffset)))
                .arg(int(F::Version)));
        return false;
    }
    if (file.size() < F::FileSize) {
        setError(error,
            QStringLiteral("设置记录被截短：只有 %1 字节，应为 %2 字节")
                .arg(file.size() - F::HeaderSize)
                .arg(SystemInfo::Size));
        return false;
    }
    record.overwrite(file.sliced(F::HeaderSize, SystemInfo::Size));
    return true;
}

bool LoadSettings(const QString& path, SystemInfo& record, QString* error)
{
    if (path.trimmed().isEmpty()) {
        setError(error, QStringLiteral("没有给出设置文件"));
        return false;
    }
    QFile file(path);
    if (!file.exists()) {
        setError(error, QStringLiteral("%1 不存在").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("%1 不是文件").arg(QDir::toNativeSeparators(path)));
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
        setError(error, QStringLiteral("没有给出设置文件"));
        return false;
    }
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    // A replaced file keeps its permissions; a new one is the owner's only.
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
    record.setConverterIp({ 127, 0, 0, 1 });
    record.setTitleText(QStringLiteral("欢迎使用智能楼宇联网管理系统"));
    record.setRemotePort(10001);
    record.setLocalPort(10000);
    record.setHistoryDays(kDefaultHistoryDays);
    record.setBaudRate(9600);
    record.setComPort(QStringLiteral("COM1"));
    record.setUseCheckByte(true);
    return record;
}

bool IsSoundHistoryDays(qint32 days)
{
    return days >= 0 && days <= kMaxHistoryDays;
}

namespace {

QString refusalText(const QString& path, const SettingsStartResult& result)
{
    QString text = QStringLiteral("打开项目文件失败\n设置文件 %1 无法使用：%2。本系统以默认设置继续运行")
                       .arg(QDir::toNativeSeparators(path), result.error);
    if (!result.keptCopy.isEmpty())
        text += QStringLiteral("，原文件已另存为 %1").arg(QDir::toNativeSeparators(result.keptCopy));
    else
        text += QStringLiteral("，原文件无法另存，本系统不会覆盖它");
    return text + QStringLiteral("。请从备份恢复设置文件，或在“系统选项”中重新设置。");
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
        if (!IsSoundHistoryDays(record.HistoryDays())) {
            record.setHistoryDays(kDefaultHistoryDays);
            result.historyDaysReset = true;
        }
    } else {
        // A refused file may be one a newer station wrote; the station saves
        // its record over it at close, so the refused bytes are copied aside
        // first.
        result.outcome = SettingsStart::Refused;
        result.keptCopy = KeepRefusedCopy(path);
        record = DefaultSettings();
        prompt().warning(refusalText(path, result), PromptButtons::Ok);
    }
    record.setUseCheckByte(true);
    return result;
}

} // namespace desk
