#pragma once

#include <QProxyStyle>

namespace desk {

// Password boxes show "#" for every character, at once. A box keeps the style
// until it goes: take it off (setStyle(nullptr)) before the style is freed.
class HashMaskStyle final : public QProxyStyle {
public:
    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace desk
