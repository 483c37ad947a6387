#pragma once

#include <QPointF>
#include <QRectF>

// Every conversion between the overlay's coordinate spaces, in one place. Overlay-local points have
// their origin at the top-left of the covered screen, y down; agent fractions run 0…1 across it.
// Global (window-system) coordinates run top-down on X11 like synthetic events do; a window system whose
// y axis points up (macOS) flips them here and nowhere else.
namespace ScreenSpace {

enum class YAxis { Down, Up };
// The window system's global y axis.
inline constexpr YAxis windowSystem = YAxis::Down;

// (fx × W, fy × H) with both fractions clamped to [0, 1] (NaN counts as 0): the agent cannot point
// off the covered screen.
[[nodiscard]] QPointF fractionToLocal(double fx, double fy, const QRectF &frame);
// A global point (such as the mouse location) to overlay-local.
[[nodiscard]] QPointF globalToLocal(QPointF global, const QRectF &frame, YAxis axis = windowSystem);
// Overlay-local to the point where synthetic mouse events go. `primaryHeight` is the height of the first
// screen (only a y-up system needs it).
[[nodiscard]] QPointF localToEvent(QPointF local, const QRectF &frame, double primaryHeight, YAxis axis = windowSystem);
// Overlay-local to fractions of the screen, origin top-left, for the ink handed to the agent. A screen
// without area gives 0.
[[nodiscard]] QPointF localToInk(QPointF local, const QRectF &frame);

} // namespace ScreenSpace
