/*
 * The fixed colour palette, built as inline functions that each return a fresh QColor. Every
 * colour goes through `rgb`, which takes 0–255 channels and stores an opacity from 0 to 1 as the
 * alpha. The white tints differ only in that opacity.
 */
#pragma once

#include <QColor>
#include <array>

// The fixed palette every view of Pello draws with.
namespace Theme {
// An opacity of 0.08 keeps white's channels and sets the alpha to about 8 %; the default 1.0 gives
// an opaque colour.
inline QColor rgb(int r, int g, int b, double opacity = 1.0)
{
    QColor color(r, g, b);
    color.setAlphaF(float(opacity));
    return color;
}
inline QColor white(double opacity)
{
    return rgb(255, 255, 255, opacity);
}

inline QColor blue()
{
    return rgb(0, 104, 255);
}
inline QColor blueSoft()
{
    return rgb(61, 139, 255);
}
inline QColor indigo()
{
    return rgb(81, 76, 240);
}
inline QColor sky()
{
    return rgb(79, 195, 255);
}
inline QColor ink()
{
    return rgb(12, 12, 18);
}
inline QColor green()
{
    return rgb(61, 220, 151);
}
inline QColor red()
{
    return rgb(255, 107, 107);
}
inline QColor panel()
{
    return rgb(9, 9, 12);
}
inline QColor hairline()
{
    return white(0.08);
}
inline QColor textPrimary()
{
    return white(0.94);
}
inline QColor textSecondary()
{
    return white(0.52);
}
inline QColor textTertiary()
{
    return white(0.32);
}
inline QColor paper()
{
    return rgb(251, 250, 247);
}
inline QColor paperInk()
{
    return rgb(22, 22, 29);
}
// Seven stops that go from blue through soft blue to sky, back to blue, then to indigo and back to
// blue.
inline std::array<QColor, 7> glow()
{
    return {blue(), blueSoft(), sky(), blueSoft(), blue(), indigo(), blue()};
}
} // namespace Theme
