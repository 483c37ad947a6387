/*
 * Gives cursor styles and colours fixed lowercase raw strings, parses them back through the shared
 * raw-value helper, and maps each colour to a QColor, with blue taken from the theme and the rest
 * as fixed RGB values.
 */
#include "SettingsTypes.h"

#include "base/RawValues.h"
#include "panel/Theme.h"

using namespace Qt::StringLiterals;

QString CursorStyles::rawValue(Style style)
{
    // The raw strings are spelled out rather than taken from meta keys, so renaming an enum case
    // does not change its string.
    switch (style) {
    case Style::Arrow:
        return u"arrow"_s;
    case Style::Dot:
        return u"dot"_s;
    case Style::Ring:
        return u"ring"_s;
    }
    return {};
}

std::optional<CursorStyle> CursorStyles::fromRawValue(const QString &raw)
{
    return caseWithRawValue<CursorStyles>(raw);
}

QString CursorColors::rawValue(Color color)
{
    switch (color) {
    case Color::Blue:
        return u"blue"_s;
    case Color::Ink:
        return u"ink"_s;
    case Color::Coral:
        return u"coral"_s;
    case Color::Mint:
        return u"mint"_s;
    }
    return {};
}

std::optional<CursorColor> CursorColors::fromRawValue(const QString &raw)
{
    return caseWithRawValue<CursorColors>(raw);
}

QColor CursorColors::color(Color color)
{
    switch (color) {
    case Color::Blue:
        return Theme::blue();
    case Color::Ink:
        return Theme::rgb(27, 27, 34);
    case Color::Coral:
        return Theme::rgb(255, 106, 77);
    case Color::Mint:
        return Theme::rgb(25, 195, 154);
    }
    // A value outside the enum falls back to the theme's blue, the same as Blue.
    return Theme::blue();
}
