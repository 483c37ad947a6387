/*
 * Turns a screen description into the notch's size and into the rectangles that the notch window
 * and its forms cover, each centred horizontally on the floating screen's top edge.
 */
#include "NotchGeometry.h"

#include <algorithm>

namespace NotchGeometry {

platform::ScreenInfo floatingScreen(const platform::Screens &screens)
{
    if (std::optional<platform::ScreenInfo> screen = screens.preferredScreen())
        return *screen;
    // With no preferred screen, a fixed 1440 × 900 frame at the origin is used.
    const QRect standIn(0, 0, 1440, 900);
    return {QStringLiteral("none"), standIn, standIn, true, 1.0, std::nullopt};
}

QSizeF notchSize(const platform::ScreenInfo &screen)
{
    if (screen.cameraHousing && !screen.cameraHousing->isEmpty())
        return QSizeF(screen.cameraHousing->size());
    // For example, a 27-pixel top panel gives 190 × 27, and no top panel gives 190 × 24.
    return {assumedNotchWidth, std::max(minimumNotchHeight, double(screen.topInset()))};
}

// For a 190 × 27 notch, the width is max(860, 490) + 120 = 980 and the height is 27 + 560 + 60 =
// 647.
QSizeF windowSize(QSizeF notch)
{
    // The larger of the open and panel forms, plus 120 wide and 60 high for the shadow.
    return {std::max(860.0, notch.width() + 300) + 120, notch.height() + 560 + 60};
}

QRectF windowFrame(const platform::ScreenInfo &screen, QSizeF notch)
{
    const QSizeF size = windowSize(notch);
    const QRectF frame(screen.frame);
    // On a 1920-wide frame starting at x 0, a 980-wide window starts at x 470.
    return {frame.center().x() - size.width() / 2, frame.top(), size.width(), size.height()};
}

QRectF visibleRect(const platform::ScreenInfo &screen, QSizeF formSize)
{
    const QRectF frame(screen.frame);
    return {frame.center().x() - formSize.width() / 2, frame.top(), formSize.width(), formSize.height()};
}

QRectF hoverRect(const QRectF &visible)
{
    // Grows each side by 6 horizontally and 4 vertically, so a 400 × 69 shape hovers over 412 ×
    // 77.
    return visible.adjusted(-hoverMarginX, -hoverMarginY, hoverMarginX, hoverMarginY);
}

} // namespace NotchGeometry
