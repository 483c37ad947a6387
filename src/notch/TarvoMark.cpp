/*
 * Paints the mark as one filled, antialiased path, scaled uniformly from its design box to the
 * item's size; the part property selects the half disc, the ellipse or both.
 */
#include "TarvoMark.h"

#include <QPainter>

#include <algorithm>

TarvoMark::TarvoMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPainterPath TarvoMark::path(const QRectF &rect, Part part)
{
    // The tighter side sets the scale. For example, a 66.86 × 22 item gives s = min(1, 2) = 1,
    // leaving the mark centred horizontally.
    const double s = std::min(rect.height() / 22, rect.width() / 33.43);
    // (18.115, 12) is the centre of the design box, so this places it on the rect's centre.
    const double ox = rect.center().x() - 18.115 * s;
    const double oy = rect.center().y() - 12 * s;
    auto map = [&](double x, double y) { return QPointF(ox + x * s, oy + y * s); };

    QPainterPath path;
    if (part != Part::Ellipse) {
        // Left half disc around (12.4, 12), radius 11, flat edge at x = 12.4.
        const QPointF top = map(12.4, 1);
        path.moveTo(top);
        const QRectF circle(map(12.4 - 11, 1), QSizeF(22 * s, 22 * s));
        // Starting at the top and sweeping 180° counter-clockwise draws the left half down to the
        // bottom; closeSubpath then adds the flat edge.
        path.arcTo(circle, 90, 180);
        path.closeSubpath();
    }
    if (part != Part::HalfDisc)
        path.addEllipse(QRectF(map(13.875, 1), QSizeF(20.95 * s, 22 * s)));
    return path;
}

void TarvoMark::setPart(Part part)
{
    if (m_part == part)
        return;
    m_part = part;
    Q_EMIT partChanged();
    update();
}

void TarvoMark::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void TarvoMark::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path(QRectF(0, 0, width(), height()), m_part), m_color);
}
