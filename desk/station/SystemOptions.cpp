#include "SystemOptions.h"

#include "shell/SystemInfo.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace desk {

namespace {

// Rewrites a text field only when the text differs from what it holds.
template <typename Get, typename Set> void storeText(SystemInfo& record, const QString& text, Get get, Set set)
{
    if ((record.*get)() != text)
        (record.*set)(text);
}

} // namespace

SystemOptionValues LoadOptionValues(SystemInfo& record)
{
    record.setRecordEnabled(false);
    SystemOptionValues v;
    v.musicFile = record.MusicFile();
    v.mapFile = record.MapFile();
    v.titlePicture = record.TitlePicture();
    v.titleText = record.TitleText();
    v.frameColour = record.FrameColour();
    v.showLocationBox = record.ShowLocationBox();
    v.colourAllBoxes = record.ColourAllBoxes();
    v.historyDays = record.HistoryDays();
    v.patrolSeconds = record.PatrolSeconds();
    for (int i = 0; i < static_cast<int>(v.alarmNames.size()); ++i)
        v.alarmNames[static_cast<size_t>(i)] = record.AlarmName(i);
    v.recordEnabled = false;
    v.savePictureEnabled = record.SavePictureEnabled();
    v.recordSeconds = record.RecordSeconds();
    v.savePictureSeconds = record.SavePictureSeconds();
    v.useRs485 = record.UseRs485();
    v.useCheckByte = record.UseCheckByte();
    v.baudRate = record.BaudRate();
    v.comPort = ChooseComPort(record.ComPort(), &v.otherComPort);
    v.avConfigPath = record.AVConfigPath();
    return v;
}

void StoreOptionValues(const SystemOptionValues& v, SystemInfo& record)
{
    storeText(record, v.musicFile, &SystemInfo::MusicFile, &SystemInfo::setMusicFile);
    storeText(record, v.mapFile, &SystemInfo::MapFile, &SystemInfo::setMapFile);
    storeText(record, v.titlePicture, &SystemInfo::TitlePicture, &SystemInfo::setTitlePicture);
    storeText(record, v.titleText, &SystemInfo::TitleText, &SystemInfo::setTitleText);
    record.setFrameColour(v.frameColour);
    record.setShowLocationBox(v.showLocationBox);
    record.setColourAllBoxes(v.colourAllBoxes);
    record.setHistoryDays(v.historyDays);
    record.setPatrolSeconds(v.patrolSeconds);
    for (int i = 0; i < static_cast<int>(v.alarmNames.size()); ++i) {
        const QString& name = v.alarmNames[static_cast<size_t>(i)];
        if (record.AlarmName(i) != name)
            record.setAlarmName(i, name);
    }
    record.setRecordEnabled(v.recordEnabled);
    record.setSavePictureEnabled(v.savePictureEnabled);
    record.setRecordSeconds(v.recordSeconds);
    record.setSavePictureSeconds(v.savePictureSeconds);
    record.setUseRs485(v.useRs485);
    record.setUseCheckByte(v.useCheckByte);
    record.setBaudRate(v.baudRate);
    const QString port = ComPortName(v.comPort, v.otherComPort);
    if (record.ComPort() != port)
        record.setComPort(port);
    storeText(record, v.avConfigPath, &SystemInfo::AVConfigPath, &SystemInfo::setAVConfigPath);
}

ComPortChoice ChooseComPort(const QString& comPort, QString* other)
{
    const QString name = comPort.left(5);
    if (name.isEmpty() || name == QStringLiteral("COM1"))
        return ComPortChoice::Com1;
    if (name == QStringLiteral("COM2"))
        return ComPortChoice::Com2;
    if (other)
        *other = name;
    return ComPortChoice::Other;
}

QString ComPortName(ComPortChoice choice, const QString& other)
{
    switch (choice) {
    case ComPortChoice::Com1:
        return QStringLiteral("COM1");
    case ComPortChoice::Com2:
        return QStringLiteral("COM2");
    case ComPortChoice::Other:
        break;
    }
    return other;
}

bool FitsGbkField(const QString& text, qsizetype maxBytes)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || bytes.size() > maxBytes || bytes.contains('\0'))
        return false;
    // The decoder's error flag misses some substitutions: the text must come
    // back as it went.
    QStringDecoder decoder("GBK");
    return QString(decoder.decode(bytes)) == text;
}

QString OptionValuesProblem(const SystemOptionValues& v, const SystemOptionValues& loaded)
{
    QStringList problems;
    // Texts as they were loaded go back byte for byte; only new ones must fit.
    const auto check
        = [&problems](const QString& caption, const QString& text, const QString& before, qsizetype bytes) {
              if (text != before && !FitsGbkField(text, bytes))
                  problems << QStringLiteral("“%1”太长或含有无法保存的字符（最多 %2 个字节，一个汉字占 2 个字节）")
                                  .arg(caption)
                                  .arg(bytes);
          };
    check(QStringLiteral("音乐文件"), v.musicFile, loaded.musicFile, kOptionPathBytes);
    check(QStringLiteral("地图文件"), v.mapFile, loaded.mapFile, kOptionPathBytes);
    check(QStringLiteral("欢迎图片"), v.titlePicture, loaded.titlePicture, kOptionPathBytes);
    check(QStringLiteral("欢迎标题"), v.titleText, loaded.titleText, kOptionPathBytes);
    for (size_t i = 0; i < v.alarmNames.size(); ++i)
        check(QStringLiteral("端口名称%1").arg(i + 1), v.alarmNames[i], loaded.alarmNames[i], kAlarmNameBytes);
    check(QStringLiteral("AVConfig路径"), v.avConfigPath, loaded.avConfigPath, kOptionPathBytes);
    if (v.comPort == ComPortChoice::Other) {
        if (v.otherComPort.trimmed().isEmpty())
            problems << QStringLiteral("选择了“其  他”串口，但没有填写串口名称（例如 COM3）");
        else
            check(QStringLiteral("串口名称"), v.otherComPort, loaded.otherComPort, kComPortBytes);
    }
    return problems.join(QLatin1Char('\n'));
}

} // namespace desk
