/*
 * Converts points between agent fractions, overlay-local, global and event coordinates, always
 * relative to the covered screen's frame. The helpers guard against inputs that would leave the
 * screen or divide by zero.
 */
#include "ScreenSpace.h"

#include <algorithm>
#include <cmath>

namespace ScreenSpace {

namespace {
double unit(double fraction)
{
    // std::clamp would pass NaN through, because both comparisons fail, so NaN maps to 0 first;
    // 1.7 gives 1.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

double ratio(double value, double extent)
{
    // A width or height of zero or less gives 0 instead of dividing.
    return extent > 0 ? value / extent : 0.0;
}
} // namespace

QPointF fractionToLocal(double fx, double fy, const QRectF &frame)
{
    return {unit(fx) * frame.width(), unit(fy) * frame.height()};
}

QPointF globalToLocal(QPointF global, const QRectF &frame, YAxis axis)
{
    const double x = global.x() - frame.left();
    // QRectF::bottom() is top + height, the frame's far edge.
    return axis == YAxis::Down ? QPointF(x, global.y() - frame.top()) : QPointF(x, frame.bottom() - global.y());
}

QPointF localToEvent(QPointF local, const QRectF &frame, double primaryHeight, YAxis axis)
{
    const double x = local.x() + frame.left();
    return axis == YAxis::Down ? QPointF(x, local.y() + frame.top())
                               : QPointF(x, primaryHeight - (frame.bottom() - local.y()));
}

QPointF localToInk(QPointF local, const QRectF &frame)
{
    return {ratio(local.x(), frame.width()), ratio(local.y(), frame.height())};
}

} // namespace ScreenSpace
