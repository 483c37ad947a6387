#include "EdgeGlowStrokes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace HalfFrame {

QPainterPath path(const QRectF &r, Side side, double cornerRadius)
{
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    // Drawn for the left side; the right side mirrors every x about the centre.
    auto x = [&](double value) { return side == Side::Left ? value : r.right() - (value - r.left()); };
    QPainterPath path;
    path.moveTo(x(r.center().x()), r.top());
    path.lineTo(x(r.left() + radius), r.top());
    path.quadTo(x(r.left()), r.top(), x(r.left()), r.top() + radius);
    path.lineTo(x(r.left()), r.bottom() - radius);
    path.quadTo(x(r.left()), r.bottom(), x(r.left() + radius), r.bottom());
    path.lineTo(x(r.center().x()), r.bottom());
    return path;
}

QPolygonF trimmed(const QPainterPath &path, double fraction)
{
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (polygons.isEmpty() || fraction <= 0)
        return {};
    const QPolygonF &points = polygons.first();
    double total = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        total += QLineF(points[i - 1], points[i]).length();
    double left = total * std::min(fraction, 1.0);
    QPolygonF result{points.first()};
    for (qsizetype i = 1; i < points.size() && left > 0; ++i) {
        const QLineF segment(points[i - 1], points[i]);
        if (segment.length() <= left) {
            result << points[i];
            left -= segment.length();
        } else {
            result << segment.pointAt(left / segment.length());
            left = 0;
        }
    }
    return result;
}

} // namespace HalfFrame

EdgeGlowStrokes::EdgeGlowStrokes(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EdgeGlowStrokes::setReveal(double reveal)
{
    if (qFuzzyCompare(m_reveal, reveal))
        return;
    m_reveal = reveal;
    Q_EMIT revealChanged();
    update();
}

void EdgeGlowStrokes::setCornerRadius(double radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    Q_EMIT cornerRadiusChanged();
    update();
}

void EdgeGlowStrokes::paint(QPainter *painter)
{
    if (m_reveal <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The view renders this at half size (the glow is soft, and that quarters the cost); the painter comes
    // already scaled to it, so painting stays in item coordinates.
    const QRectF rect(0, 0, width(), height());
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
        if (line.size() < 2)
            continue;
        for (const Layer &layer : layers) {
            const double perStep = 1 - std::pow(1 - layer.opacity, 1.0 / steps);
            for (int i = 0; i < steps; ++i) {
                const double width = std::max(1.0, layer.width + layer.blur * (1 - 2.0 * i / (steps - 1)));
                QPen pen(QColor::fromRgbF(1, 1, 1, float(perStep)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                painter->setPen(pen);
                painter->drawPolyline(line);
            }
        }
    }
}
