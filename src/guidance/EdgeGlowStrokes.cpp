/*
 * Paints the glow's strokes. HalfFrame builds each half of the frame as a path and cuts it to a
 * fraction of its length, and EdgeGlowStrokes stacks translucent strokes along both halves.
 * Without colours it paints white straight onto the item. With colours it caches the white strokes
 * as a mask at device resolution, and each paint fills a conical gradient through that mask. The
 * reveal, corner radius, frame and size changes mark the mask stale, while colour and angle
 * changes only recolour it.
 */
#include "EdgeGlowStrokes.h"

#include <QConicalGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace HalfFrame {

QPainterPath path(const QRectF &r, Side side, double cornerRadius)
{
    // The radius is clamped to half the shorter side so the two corners of a side never overlap.
    // For example, a 100×40 rect asked for 30 gets 20.
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    // Drawn for the left side; the right side mirrors every x about the centre.
    auto x = [&](double value) { return side == Side::Left ? value : r.right() - (value - r.left()); };
    QPainterPath path;
    path.moveTo(x(r.center().x()), r.top());
    path.lineTo(x(r.left() + radius), r.top());
    // A quadratic curve with the corner itself as control point rounds the corner, meeting both
    // edges one radius away from it.
    path.quadTo(x(r.left()), r.top(), x(r.left()), r.top() + radius);
    path.lineTo(x(r.left()), r.bottom() - radius);
    path.quadTo(x(r.left()), r.bottom(), x(r.left() + radius), r.bottom());
    path.lineTo(x(r.center().x()), r.bottom());
    return path;
}

QPolygonF trimmed(const QPainterPath &path, double fraction)
{
    // Only the first subpath is measured; path() starts a single one with its one moveTo.
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (polygons.isEmpty() || fraction <= 0)
        return {};
    const QPolygonF &points = polygons.first();
    double total = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        total += QLineF(points[i - 1], points[i]).length();
    // Fractions above 1 are clamped, and zero or below returned empty above. For example, a total
    // of 200 at fraction 0.3 leaves 60 units to walk from the top centre.
    double left = total * std::min(fraction, 1.0);
    QPolygonF result{points.first()};
    for (qsizetype i = 1; i < points.size() && left > 0; ++i) {
        const QLineF segment(points[i - 1], points[i]);
        if (segment.length() <= left) {
            result << points[i];
            left -= segment.length();
        } else {
            // The segment that would overshoot is cut at the remaining length, and setting left to
            // zero ends the walk.
            result << segment.pointAt(left / segment.length());
            left = 0;
        }
    }
    return result;
}

} // namespace HalfFrame

EdgeGlowStrokes::EdgeGlowStrokes(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EdgeGlowStrokes::setReveal(double reveal)
{
    if (qFuzzyCompare(m_reveal, reveal))
        return;
    m_reveal = reveal;
    // Reveal, corner radius and frame change the strokes' shape, so each marks the cached mask
    // stale. The colour and angle setters below leave the mask alone.
    m_maskStale = true;
    Q_EMIT revealChanged();
    update();
}

void EdgeGlowStrokes::setCornerRadius(double radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    m_maskStale = true;
    Q_EMIT cornerRadiusChanged();
    update();
}

void EdgeGlowStrokes::setFrame(const QRectF &frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    m_maskStale = true;
    Q_EMIT frameChanged();
    update();
}

void EdgeGlowStrokes::setColors(const QList<QColor> &colors)
{
    if (m_colors == colors)
        return;
    m_colors = colors;
    Q_EMIT colorsChanged();
    update();
}

QVariantList EdgeGlowStrokes::colorList() const
{
    QVariantList list;
    for (const QColor &color : m_colors)
        list.append(color);
    return list;
}

void EdgeGlowStrokes::setColorList(const QVariantList &colors)
{
    QList<QColor> list;
    for (const QVariant &color : colors) {
        // Entries that cannot convert to QColor are dropped, so the stop spacing counts only the
        // valid ones.
        if (color.canConvert<QColor>())
            list.append(color.value<QColor>());
    }
    setColors(list);
}

void EdgeGlowStrokes::setAngle(double angle)
{
    if (qFuzzyCompare(m_angle, angle))
        return;
    m_angle = angle;
    Q_EMIT angleChanged();
    // The angle only turns the gradient, and the gradient is painted only when colours are set, so
    // without them there is nothing to redraw.
    if (!m_colors.isEmpty())
        update();
}

void EdgeGlowStrokes::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change invalidates the mask; a move alone leaves the strokes unchanged in item
    // coordinates.
    if (newGeometry.size() != oldGeometry.size())
        m_maskStale = true;
}

QRectF EdgeGlowStrokes::frameRect() const
{
    return m_frame.isEmpty() ? QRectF(0, 0, width(), height()) : m_frame;
}

void EdgeGlowStrokes::paint(QPainter *painter)
{
    // Nothing at all is painted at zero reveal, whatever the colours.
    if (m_reveal <= 0)
        return;
    if (m_colors.isEmpty()) {
        paintStrokes(painter);
        return;
    }
    // The view may render this below full size; the painter comes scaled to it.
    const QTransform toDevice = painter->transform();
    // This is the item's size in device pixels. For example, an item of 1000×600 rendered at half
    // scale gives a 500×300 mask.
    const QSize size = toDevice.mapRect(QRectF(0, 0, width(), height())).toAlignedRect().size();
    if (size.isEmpty())
        return;
    // The mask is rebuilt only when a shape input or the device size changed. A turning angle
    // otherwise reruns just the tint below.
    if (m_maskStale || m_mask.size() != size) {
        m_mask = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_mask.fill(Qt::transparent);
        QPainter mask(&m_mask);
        mask.setTransform(toDevice);
        paintStrokes(&mask);
        m_maskStale = false;
    }
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&tinted);
        tint.setTransform(toDevice);
        // Qt's conical gradient runs counter-clockwise from three o'clock; the glow's turns clockwise.
        QConicalGradient gradient(frameRect().center(), -m_angle);
        // The stops are evenly spaced: three colours sit at 0, 0.5 and 1, and a single colour sits
        // at 0.
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            gradient.setColorAt(m_colors.size() > 1 ? double(i) / double(m_colors.size() - 1) : 0, m_colors[i]);
        // Source writes the gradient regardless of what the new image held. DestinationIn then
        // keeps the gradient only where the mask has alpha, and in proportion to that alpha.
        tint.setCompositionMode(QPainter::CompositionMode_Source);
        tint.fillRect(QRectF(0, 0, width(), height()), gradient);
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // The mask is already in device pixels, so it is drawn untransformed at the origin.
        tint.resetTransform();
        tint.drawImage(0, 0, m_mask);
    }
    painter->save();
    // The tinted image is in device pixels too, so it is drawn with the painter's scale removed
    // and the painter's state is restored afterwards.
    painter->resetTransform();
    painter->drawImage(0, 0, tinted);
    painter->restore();
}

void EdgeGlowStrokes::paintStrokes(QPainter *painter) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The view renders this at half size (the glow is soft, and that quarters the cost); the painter comes
    // already scaled to it, so painting stays in item coordinates.
    const QRectF rect = frameRect();
    struct Layer
    {
        double width;
        double blur;
        double opacity;
    };
    // Halo, body and core. A blur is approximated by stacked strokes whose widths step from the
    // stroke widened by the blur radius down to the stroke narrowed by it, so alpha ramps across the edge.
    constexpr Layer layers[] = {{70, 36, 0.45}, {18, 10, 0.85}, {4, 1.5, 1.0}};
    constexpr int steps = 6;
    for (HalfFrame::Side side : {HalfFrame::Side::Left, HalfFrame::Side::Right}) {
        const QPolygonF line = HalfFrame::trimmed(HalfFrame::path(rect, side, m_cornerRadius), m_reveal);
        // A reveal so small that the trim yields a single point draws nothing for that side.
        if (line.size() < 2)
            continue;
        for (const Layer &layer : layers) {
            // The per-step alpha is chosen so that six overlapping strokes compose to the layer's
            // opacity. For the halo that is 1 − 0.55^(1/6), about 0.095 each.
            const double perStep = 1 - std::pow(1 - layer.opacity, 1.0 / steps);
            for (int i = 0; i < steps; ++i) {
                // Widths step linearly from width plus blur down to width minus blur, never below
                // 1. The halo runs 106, 91.6, 77.2, 62.8, 48.4 and 34.
                const double width = std::max(1.0, layer.width + layer.blur * (1 - 2.0 * i / (steps - 1)));
                QPen pen(QColor::fromRgbF(1, 1, 1, float(perStep)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                painter->setPen(pen);
                painter->drawPolyline(line);
            }
        }
    }
}
