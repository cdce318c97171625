#include "ReaderCommands.h"

#include "link/Frame.h"

namespace desk {

namespace {

QByteArray commandHead(quint8 code, int building, int unit, quint8 count)
{
    QByteArray payload;
    payload.append(static_cast<char>(code));
    payload.append(static_cast<char>(PackedByte(QString::number(building))));
    payload.append(static_cast<char>(PackedByte(QString::number(unit))));
    payload.append(static_cast<char>(0xFF));
    payload.append(static_cast<char>(0xFF));
    payload.append(static_cast<char>(count));
    return payload;
}

void appendLittleEndian(QByteArray& payload, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        payload.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::optional<int> ParseUnitNumber(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 2)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return digits.toInt();
}

QByteArray ManagementCardPayload(quint8 code, int building, int unit, const CardNumber& card)
{
    QByteArray payload = commandHead(code, building, unit, 5);
    appendLittleEndian(payload, card.value(), 4);
    return payload;
}

QByteArray UnlockTimePayload(int building, int unit, int seconds)
{
    if (seconds < kUnlockTimeMin || seconds > kUnlockTimeMax)
        return {};
    QByteArray payload = commandHead(kCommandUnlockTime, building, unit, 5);
    appendLittleEndian(payload, static_cast<quint32>(seconds), 4);
    return payload;
}

QByteArray ConnectionTestPayload(int building, int unit)
{
    return commandHead(kCommandConnectionTest, building, unit, 0);
}

QByteArray CardStatusTestPayload(int building, int unit, const CardNumber& card)
{
    QByteArray payload = commandHead(kCommandCardStatusTest, building, unit, 4);
    appendLittleEndian(payload, card.value(), 3);
    return payload;
}

} // namespace desk
