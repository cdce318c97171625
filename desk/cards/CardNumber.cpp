#include "CardNumber.h"

#include "link/Frame.h"

namespace desk {

std::optional<CardNumber> CardNumber::parse(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    const quint32 low32 = static_cast<quint32>(static_cast<quint64>(value) & 0xFFFFFFFFu);
    return CardNumber(low32 & kMaxValue);
}

QString CardNumber::text() const
{
    return CardNumberText(m_value);
}

bool CardNumber::isCanonical(QStringView stored)
{
    const auto number = parse(stored);
    return number && number->text() == stored;
}

} // namespace desk
