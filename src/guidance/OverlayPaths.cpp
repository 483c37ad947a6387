/*
 * Builds the overlay's vector shapes as polylines and turns them into SVG path strings for the
 * views. The shapes are a wobbly ellipse, a curved arrow with two barbs, and a cursor outline.
 * They are trimmed by arc length to a 0…1 progress so they can draw themselves on, then written
 * out with coordinates rounded to hundredths. OverlayDrawing wraps these for QML, converting
 * variants to points and returning strings, rectangles and colours.
 */
#include "OverlayPaths.h"

#include "app/SettingsTypes.h"
#include "base/Ink.h"

#include <QLineF>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace OverlayPaths {

QList<QPointF> handEllipse(const QRectF &rect)
{
    const QPointF m = rect.center();
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    QList<QPointF> points;
    // i runs from 0 to 70 with t stepping 2π/64, so the 71 points cover 70/64 of a turn and the
    // stroke runs past its start.
    points.reserve(71);
    for (int i = 0; i <= 70; ++i) {
        const double t = double(i) / 64 * 2 * std::numbers::pi - 0.62 * std::numbers::pi;
        // The radius wobbles by ±3.5% three times per turn.
        const double k = 1 + 0.035 * std::sin(3 * t);
        points.append({m.x() + rx * k * std::cos(t), m.y() + ry * k * std::sin(t)});
    }
    return points;
}

QPointF arrowControl(QPointF a, QPointF b)
{
    // This is the chord's midpoint pushed sideways along the perpendicular by 0.18 of the chord's
    // length. For example, a=(0,0) and b=(100,0) give (50,18).
    return {(a.x() + b.x()) / 2 - (b.y() - a.y()) * 0.18, (a.y() + b.y()) / 2 + (b.x() - a.x()) * 0.18};
}

std::pair<QPointF, QPointF> arrowHead(QPointF a, QPointF b)
{
    const QPointF c = arrowControl(a, b);
    // The head follows the curve's final direction, from the control point to the tip, rather than
    // the straight chord.
    const double phi = std::atan2(b.y() - c.y(), b.x() - c.x());
    const double theta = std::numbers::pi / 7;
    // Each barb is a 16-unit line back from the tip, π/7 to either side of that direction.
    const auto barb = [&](double angle) { return b - 16 * QPointF(std::cos(angle), std::sin(angle)); };
    return {barb(phi - theta), barb(phi + theta)};
}

QList<Polyline> arrow(QPointF a, QPointF b, int segments)
{
    const QPointF c = arrowControl(a, b);
    Polyline curve;
    curve.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        // The quadratic Bézier is sampled at segments+1 evenly spaced t values, from a at t=0 to b
        // at t=1.
        const double t = double(i) / segments;
        const double u = 1 - t;
        curve.append(u * u * a + 2 * u * t * c + t * t * b);
    }
    const auto [left, right] = arrowHead(a, b);
    // The curve comes first and then the two barbs, so trimming draws the shaft before the head.
    return {curve, {b, left}, {b, right}};
}

QList<Polyline> trimmed(const QList<Polyline> &lines, double progress)
{
    double total = 0;
    for (const Polyline &line : lines)
        for (qsizetype i = 1; i < line.size(); ++i)
            total += QLineF(line[i - 1], line[i]).length();
    // At full progress the input comes back untouched; at zero or below the loop ends at once and
    // returns nothing.
    if (progress >= 1)
        return lines;
    // One length budget spans all lines in order. For example, a 100-unit shaft plus two 16-unit
    // barbs at progress 0.5 gives 66 units, all spent partway along the shaft.
    double left = std::max(progress, 0.0) * total;
    QList<Polyline> result;
    for (const Polyline &line : lines) {
        // Once the budget is spent, later lines are dropped entirely rather than kept as single
        // points.
        if (line.isEmpty() || left <= 0)
            break;
        Polyline part{line.first()};
        for (qsizetype i = 1; i < line.size() && left > 0; ++i) {
            const QLineF segment(line[i - 1], line[i]);
            const double length = segment.length();
            if (length <= left) {
                part.append(line[i]);
                left -= length;
            } else {
                part.append(segment.pointAt(left / length));
                left = 0;
            }
        }
        result.append(part);
    }
    return result;
}

namespace {
// Appends the value in whole hundredths (far below a pixel), without trailing zeros: the ink path is
// rebuilt on every sample, and QString::number is most of its cost.
void appendNumber(QString &out, double value)
{
    if (!std::isfinite(value))
        value = 0;
    // For example, 12.346 rounds to 1235 and prints "12.35", while 3.1 prints "3.1". Non-finite
    // values print "0".
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        out += u'-';
        // The sign is written separately because a value such as −0.5 has a whole part of 0, which
        // alone would lose the sign. It prints "-0.5".
        hundredths = -hundredths;
    }
    out += QString::number(hundredths / 100);
    const int fraction = int(hundredths % 100);
    if (fraction != 0) {
        out += u'.';
        out += QChar(u'0' + fraction / 10);
        if (fraction % 10 != 0)
            out += QChar(u'0' + fraction % 10);
    }
}

void appendPair(QString &out, QPointF point)
{
    appendNumber(out, point.x());
    out += u' ';
    appendNumber(out, point.y());
}
} // namespace

QString svg(const QList<Polyline> &lines)
{
    QString out;
    for (const Polyline &line : lines) {
        if (line.isEmpty())
            continue;
        // Each polyline starts its own subpath with M, so the barbs do not join the shaft; empty
        // lines are skipped.
        out += out.isEmpty() ? u"M "_s : u" M "_s;
        appendPair(out, line.first());
        for (qsizetype i = 1; i < line.size(); ++i) {
            out += u" L "_s;
            appendPair(out, line[i]);
        }
    }
    return out;
}

QString inkSvg(const Polyline &points)
{
    // Fewer than two points give an empty string.
    if (points.size() < 2)
        return {};
    QString out;
    out.reserve(points.size() * 28);
    out += u"M "_s;
    appendPair(out, points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        // Each step is a quadratic curve with the previous sample as control, ending at the
        // midpoint to the next sample. The path therefore ends halfway between the last two
        // samples.
        out += u" Q "_s;
        appendPair(out, points[i - 1]);
        out += u' ';
        appendPair(out, (points[i - 1] + points[i]) / 2);
    }
    return out;
}

QList<QPointF> cursorArrow(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // The outline is closed, with the last point repeating the first. Coordinates are fractions of
    // the given size, with the tip at the origin.
    return {{0, 0},
            {0, 0.8 * h},
            {0.27 * w, 0.6 * h},
            {0.46 * w, 0.98 * h},
            {0.62 * w, 0.91 * h},
            {0.44 * w, 0.55 * h},
            {0.8 * w, 0.55 * h},
            {0, 0}};
}

QRectF bounds(const QList<Polyline> &lines)
{
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const Polyline &line : lines) {
        for (const QPointF &p : line) {
            if (!any) {
                left = right = p.x();
                top = bottom = p.y();
                any = true;
            }
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    // An empty input, or one made only of empty lines, gives a null rectangle.
    return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}

} // namespace OverlayPaths

QString OverlayDrawing::circle(const QRectF &rect, double progress)
{
    return OverlayPaths::svg(OverlayPaths::trimmed({OverlayPaths::handEllipse(rect)}, progress));
}

QString OverlayDrawing::arrow(QPointF from, QPointF to, double progress)
{
    return OverlayPaths::svg(OverlayPaths::trimmed(OverlayPaths::arrow(from, to), progress));
}

QRectF OverlayDrawing::circleBounds(const QRectF &rect)
{
    return OverlayPaths::bounds({OverlayPaths::handEllipse(rect)});
}

QRectF OverlayDrawing::arrowBounds(QPointF from, QPointF to)
{
    return OverlayPaths::bounds(OverlayPaths::arrow(from, to));
}

QString OverlayDrawing::ink(const QVariantList &points)
{
    OverlayPaths::Polyline line;
    line.reserve(points.size());
    // Entries that do not convert to a point are skipped.
    for (const QVariant &point : points)
        if (point.canConvert<QPointF>())
            line.append(point.toPointF());
    return OverlayPaths::inkSvg(line);
}

QRectF OverlayDrawing::inkBounds(const QVariantList &strokes)
{
    QList<OverlayPaths::Polyline> lines;
    for (const QVariant &stroke : strokes) {
        OverlayPaths::Polyline line;
        for (const QVariant &point : stroke.toList())
            if (point.canConvert<QPointF>())
                line.append(point.toPointF());
        // Each stroke is appended even when it has no valid points; empty ones add nothing to the
        // bounds.
        lines.append(line);
    }
    return OverlayPaths::bounds(lines);
}

QVariantList OverlayDrawing::cursorArrow(double width, double height)
{
    QVariantList points;
    for (const QPointF &point : OverlayPaths::cursorArrow({width, height}))
        points.append(point);
    return points;
}

QColor OverlayDrawing::agentColor(const QString &name)
{
    // A name that fromRawValue does not recognise falls back to blue.
    return CursorColors::color(CursorColors::fromRawValue(name).value_or(CursorColor::Blue));
}

QColor OverlayDrawing::inkColor()
{
    return QColor::fromRgb(Ink::color);
}
