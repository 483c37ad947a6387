/*
 * Paints the whiteboard's dot grid: dots() lays out the positions, and paint fills one small
 * circle at each in the current colour; setColor repaints.
 */
#include "WhiteboardGrid.h"

#include <QPainter>

WhiteboardGrid::WhiteboardGrid(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Example: a 100 × 60 board has x at 18, 42, 66 and 90 and y at 18 and 42, which makes 8 dots.
QList<QPointF> WhiteboardGrid::dots(QSizeF size)
{
    QList<QPointF> dots;
    for (double y = first; y < size.height(); y += pitch) {
        for (double x = first; x < size.width(); x += pitch)
            dots.append({x, y});
    }
    return dots;
}

void WhiteboardGrid::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void WhiteboardGrid::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    for (const QPointF &corner : dots(size()))
        painter->drawEllipse(QRectF(corner, QSizeF(dot, dot)));
}
