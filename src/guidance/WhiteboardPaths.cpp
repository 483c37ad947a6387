/*
 * Turns whiteboard items into polylines at window points for drawing and measuring. outline maps
 * the item's fractions onto the area, then picks the builder for its kind. Lines and paths are
 * quadratic curves flattened by appendQuad, which adds points after the start but never the start
 * itself. The bows, skewed corners, wobble and overshoot are fixed functions of the input, so the
 * same item and area always give the same outline.
 */
#include "WhiteboardPaths.h"

#include <cmath>
#include <numbers>

namespace WhiteboardPaths {

namespace {
// Appends the quadratic curve from `from` (already in `out`) to `to`, flattened into `segments` pieces.
void appendQuad(Polyline &out, QPointF from, QPointF control, QPointF to, int segments)
{
    // Starting at 1 leaves out the start point, which is already in the list; the last step, at t
    // = 1, lands exactly on `to`.
    for (int i = 1; i <= segments; ++i) {
        const double t = double(i) / segments;
        const double u = 1 - t;
        // The quadratic Bézier point: at t = 0.5 it is a quarter of `from`, half of `control` and
        // a quarter of `to`.
        out.append(u * u * from + 2 * u * t * control + t * t * to);
    }
}
} // namespace

QPointF map(QPointF fraction, const QRectF &area)
{
    // In the area (100, 50, 400, 200), the fraction (0.5, 1) maps to (300, 250); negative
    // fractions fall left of or above the area.
    return {area.left() + fraction.x() * area.width(), area.top() + fraction.y() * area.height()};
}

QRectF map(const QRectF &fraction, const QRectF &area)
{
    // A negative fractional width or height stays negative here; rect and ellipse deal with the
    // sign.
    return {map(fraction.topLeft(), area), QSizeF(fraction.width() * area.width(), fraction.height() * area.height())};
}

QPointF lineControl(QPointF a, QPointF b)
{
    // The midpoint shifted by 4% of the perpendicular to a→b: from (0, 0) to (100, 0) the control
    // is (50, 4).
    return {(a.x() + b.x()) / 2 - (b.y() - a.y()) * 0.04, (a.y() + b.y()) / 2 + (b.x() - a.x()) * 0.04};
}

std::pair<QPointF, QPointF> arrowHead(QPointF a, QPointF b)
{
    const QPointF c = lineControl(a, b);
    // The direction at the end of a quadratic curve is from the control point to b, so the head
    // follows the bowed curve rather than the straight line.
    const double phi = std::atan2(b.y() - c.y(), b.x() - c.x());
    const double theta = std::numbers::pi / 7;
    const auto barb = [&](double angle) { return b - barbLength * QPointF(std::cos(angle), std::sin(angle)); };
    return {barb(phi - theta), barb(phi + theta)};
}

QList<Polyline> line(QPointF a, QPointF b, bool arrow)
{
    // The start goes in first because appendQuad never adds it, giving 33 points in all.
    Polyline curve{a};
    appendQuad(curve, a, lineControl(a, b), b, 32);
    if (!arrow)
        return {curve};
    const auto [left, right] = arrowHead(a, b);
    return {curve, {left, b, right}};
}

Polyline rect(const QRectF &rect)
{
    // Normalizing makes negative widths and heights from the item draw the same rectangle.
    const QRectF r = rect.normalized();
    // Each corner is pushed 2.5 points along the stroke, and the fifth point ends above and just
    // right of the first, so the stroke runs past its start.
    return {{r.left() + 2.5, r.top()},
            {r.right(), r.top() + 2.5},
            {r.right() - 2.5, r.bottom()},
            {r.left(), r.bottom() - 2.5},
            {r.left() + 3.75, r.top() - 2.5}};
}

Polyline ellipse(const QRectF &rect)
{
    const QPointF m = rect.center();
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    Polyline points;
    points.reserve(78);
    for (int i = 0; i < 78; ++i) {
        // 72 steps make a full turn from the top (t = -π/2); the 5 extra steps to index 77 add the
        // 25° overshoot.
        const double t = double(i) / 72 * 2 * std::numbers::pi - std::numbers::pi / 2;
        // The radius wobbles by up to 3% in both directions.
        const double k = 1 + 0.03 * std::sin(2.6 * t + 0.7);
        points.append({m.x() + rx * k * std::cos(t), m.y() + ry * k * std::sin(t)});
    }
    return points;
}

Polyline path(const QList<QPointF> &points)
{
    // An empty list gives no outline; a single point gives that point twice.
    if (points.isEmpty())
        return {};
    Polyline out{points.first()};
    QPointF at = points.first();
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF mid = (points[i - 1] + points[i]) / 2;
        // For points p0, p1, p2 this yields a curve from p0 to the midpoint of p0 and p1 with p0
        // as control (a straight run), then a curve to the midpoint of p1 and p2 bowed towards p1.
        appendQuad(out, at, points[i - 1], mid, 6);
        at = mid;
    }
    out.append(points.last());
    return out;
}

QList<Polyline> outline(const WhiteboardItem &item, const QRectF &area)
{
    using Kind = WhiteboardItem::Kind;
    switch (item.kind) {
    case Kind::Line:
        return line(map(item.from, area), map(item.to, area), item.arrow);
    case Kind::Rect:
        return {rect(map(item.rect, area))};
    case Kind::Circle:
        return {ellipse(map(item.rect, area))};
    case Kind::Path: {
        Polyline mapped;
        mapped.reserve(item.points.size());
        for (const QPointF &p : item.points)
            mapped.append(map(p, area));
        return {path(mapped)};
    }
    case Kind::Text:
        // Text has no outline, so it gets an empty list.
        break;
    }
    return {};
}

} // namespace WhiteboardPaths
