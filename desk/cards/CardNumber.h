#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace desk {

// A card number as the station stores and sends it: a value of at most 24
// bits, written as 10 decimal digits with leading zeros. The only way to get
// one is parse(), so a number that is stored or sent has passed the
// normalisation of the card entry boxes.
class CardNumber final {
public:
    static constexpr quint32 kMaxValue = 0xFFFFFF;

    // The text read as a signed 64-bit decimal integer, its low 32 bits, of
    // those the low 24 bits ("87654321" -> 0003768241, "-1" -> 0016777215,
    // "16777216" -> 0000000000). Nothing when the text is not a decimal
    // integer that fits 64 bits (empty included).
    static std::optional<CardNumber> parse(QStringView text);

    quint32 value() const { return m_value; }
    QString text() const;
    // True when `stored` is already this number's own 10-digit text.
    static bool isCanonical(QStringView stored);

    friend bool operator==(const CardNumber&, const CardNumber&) = default;

private:
    explicit CardNumber(quint32 value)
        : m_value(value)
    {
    }
    quint32 m_value;
};

} // namespace desk
