#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace desk {

class SystemInfo;

// The serial port choice of the options window: "COM1", "COM2" or another
// name typed beside "其  他".
enum class ComPortChoice { Com1, Com2, Other };

// The settings fields the system options window edits, as plain values.
// LoadOptionValues fills them from the record, StoreOptionValues writes them
// back in the order the window's "确定" does; a field the operator left as it
// was shown goes back as it came.
struct SystemOptionValues {
    QString musicFile;
    QString mapFile;
    QString titlePicture;
    QString titleText;
    quint32 frameColour = 0;
    bool showLocationBox = false;
    bool colourAllBoxes = false;
    qint32 historyDays = 0;
    qint32 patrolSeconds = 0;
    std::array<QString, 5> alarmNames;
    bool recordEnabled = false;
    bool savePictureEnabled = false;
    qint32 recordSeconds = 0;
    qint32 savePictureSeconds = 0;
    bool useRs485 = false;
    bool useCheckByte = true;
    qint32 baudRate = 0;
    ComPortChoice comPort = ComPortChoice::Com1;
    QString otherComPort; // the name beside "其  他"
    QString avConfigPath;

    friend bool operator==(const SystemOptionValues&, const SystemOptionValues&) = default;
};

// GBK bytes the texts may take in their fields (the terminator excluded).
inline constexpr qsizetype kOptionPathBytes = 255;
inline constexpr qsizetype kAlarmNameBytes = 9;
inline constexpr qsizetype kComPortBytes = 4;
// The baud rates the window offers.
inline constexpr std::array<qint32, 3> kBaudRates { 1200, 2400, 9600 };

// The values the window shows. The recording function is not available:
// RecordEnabled is cleared in the record at once, as the window opens.
SystemOptionValues LoadOptionValues(SystemInfo& record);

// Writes the values into the record: the four texts, colour, the two boxes,
// retention and patrol time, the five alarm names, recording and picture
// saving with their times, interface, check byte, baud rate, port and the
// configuration program's path. A text equal to what the record already
// holds is not rewritten, so its field keeps its bytes.
void StoreOptionValues(const SystemOptionValues& values, SystemInfo& record);

// The port choice of a stored port name (its first five characters): empty
// or "COM1" is COM1, "COM2" is COM2, anything else is another port whose name
// goes to `other`.
ComPortChoice ChooseComPort(const QString& comPort, QString* other);
// The name stored for a choice.
QString ComPortName(ComPortChoice choice, const QString& other);

// True when `text` is all GBK characters and takes at most `maxBytes` bytes:
// a text that would be cut or changed on its way into the record is not.
bool FitsGbkField(const QString& text, qsizetype maxBytes);

// What keeps the values from being stored, one line per problem (a changed
// text too long for its field or with characters GBK lacks, another port
// without a name); empty when they can be stored. Texts equal to `loaded`
// go back as they came and are not checked.
QString OptionValuesProblem(const SystemOptionValues& values, const SystemOptionValues& loaded);

} // namespace desk
