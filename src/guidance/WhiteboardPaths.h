#pragma once

#include "guidance/WhiteboardItem.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <utility>

// The whiteboard's hand-drawn outlines as polylines at window points: fractions are mapped onto the
// drawing area first, then each shape is drawn the way a hand would, slightly off true.
namespace WhiteboardPaths {

using Polyline = QList<QPointF>;

// The stroke width of every outline.
inline constexpr double strokeWidth = 3.2;
// Length of each barb of an arrow's head.
inline constexpr double barbLength = 18;

[[nodiscard]] QPointF map(QPointF fraction, const QRectF &area);
[[nodiscard]] QRectF map(const QRectF &fraction, const QRectF &area);

// The control point of a line's quadratic curve from `a` to `b`: a slight bow to one side.
[[nodiscard]] QPointF lineControl(QPointF a, QPointF b);
// The far ends of the two barbs at `b`, at ±π/7 from the curve's end direction.
[[nodiscard]] std::pair<QPointF, QPointF> arrowHead(QPointF a, QPointF b);
// The bowed line, then with `arrow` one stroke from the first barb's end through `b` to the second's.
[[nodiscard]] QList<Polyline> line(QPointF a, QPointF b, bool arrow);
// One open stroke round the rectangle with skewed corners, overshooting its start.
[[nodiscard]] Polyline rect(const QRectF &rect);
// 78 points of a wobbly ellipse from the top, clockwise, overshooting its start by 25°.
[[nodiscard]] Polyline ellipse(const QRectF &rect);
// Quadratic curves through the midpoints of consecutive points, each with the earlier point as control,
// then a straight end to the last point.
[[nodiscard]] Polyline path(const QList<QPointF> &points);

// The item's outline in `area` (text has none).
[[nodiscard]] QList<Polyline> outline(const WhiteboardItem &item, const QRectF &area);

} // namespace WhiteboardPaths
