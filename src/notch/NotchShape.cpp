/*
 * Paints the notch outline as one filled, antialiased path whose corner sizes come from two radius
 * properties. Each setter emits its signal and repaints only when the value actually changes.
 */
#include "NotchShape.h"

#include <QPainter>

#include <algorithm>

NotchShape::NotchShape(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPainterPath NotchShape::path(const QRectF &r, double topRadius, double bottomRadius)
{
    // The top flare is clamped to a quarter of the width; on a 190-wide rect, 30 stays 30 because
    // the limit is 47.5.
    const double t = std::max(0.0, std::min(0.25 * r.width(), topRadius));
    // The bottom radius is limited by half the width left between the flares and by the height
    // below the flare: 190 × 27 with radii 14 and 24 gives t 14 and b = min(81, 24, 13) = 13.
    const double b = std::max(0.0, std::min({(r.width() - 2 * t) * 0.5, bottomRadius, r.height() - t}));
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    // Each top corner curves from the outer top edge inward and down, so the sides run t in from
    // the rect's edges and the shape flares into the screen edge.
    path.quadTo(r.left() + t, r.top(), r.left() + t, r.top() + t);
    path.lineTo(r.left() + t, r.bottom() - b);
    path.quadTo(r.left() + t, r.bottom(), r.left() + t + b, r.bottom());
    path.lineTo(r.right() - t - b, r.bottom());
    path.quadTo(r.right() - t, r.bottom(), r.right() - t, r.bottom() - b);
    path.lineTo(r.right() - t, r.top() + t);
    path.quadTo(r.right() - t, r.top(), r.right(), r.top());
    path.closeSubpath();
    return path;
}

void NotchShape::setTopRadius(double radius)
{
    // An equal value emits nothing and schedules no repaint, so repeated writes cost nothing.
    if (qFuzzyCompare(m_topRadius, radius))
        return;
    m_topRadius = radius;
    Q_EMIT topRadiusChanged();
    update();
}

void NotchShape::setBottomRadius(double radius)
{
    if (qFuzzyCompare(m_bottomRadius, radius))
        return;
    m_bottomRadius = radius;
    Q_EMIT bottomRadiusChanged();
    update();
}

void NotchShape::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void NotchShape::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path(QRectF(0, 0, width(), height()), m_topRadius, m_bottomRadius), m_color);
}
