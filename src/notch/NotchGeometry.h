#pragma once

#include "platform/Screens.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the notch sits and how big it is. Points are X11 logical pixels, origin top-left, y down.
namespace NotchGeometry {

// Width of the notch assumed on screens without a camera housing.
inline constexpr double assumedNotchWidth = 190;
// Smallest assumed notch height; otherwise the height of the top panel.
inline constexpr double minimumNotchHeight = 24;
// How far beyond the visible shape the pointer still counts as hovering.
inline constexpr double hoverMarginX = 6;
inline constexpr double hoverMarginY = 4;

// The screen of the floating windows: the one with a camera housing, else the main screen, else the first one;
// a 1440 × 900 stand-in when no screen is known.
[[nodiscard]] platform::ScreenInfo floatingScreen(const platform::Screens &screens);

// The camera housing's size where there is one; otherwise 190 × max(24, top panel height).
[[nodiscard]] QSizeF notchSize(const platform::ScreenInfo &screen);

// The fixed window: wide and tall enough for the largest forms plus room for their shadow.
[[nodiscard]] QSizeF windowSize(QSizeF notch);
// The window centred horizontally at the top edge of the screen.
[[nodiscard]] QRectF windowFrame(const platform::ScreenInfo &screen, QSizeF notch);
// A form of the given size at the top centre of the screen.
[[nodiscard]] QRectF visibleRect(const platform::ScreenInfo &screen, QSizeF formSize);
// The visible rectangle grown by the hover margins.
[[nodiscard]] QRectF hoverRect(const QRectF &visible);

} // namespace NotchGeometry
