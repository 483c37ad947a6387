/*
 * Draws one of three stroked glyphs, picked by name, centred in the item. Each setter ignores
 * unchanged values, then stores the value, notifies and calls update() so paint() runs again. Size
 * also resets the implicit size to the design square plus a margin on each side. paint() sets a
 * round-capped pen with no fill and moves the origin so the square sits in the middle of the
 * item's actual width and height. An unknown glyph name paints nothing.
 */
#include "NotchGlyph.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

NotchGlyph::NotchGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // With the default size of 10 and a margin of 2, the item asks for 14 × 14.
    setImplicitSize(m_size + 2 * margin, m_size + 2 * margin);
}

void NotchGlyph::setSize(double size)
{
    // A size of zero or less is refused, so the design square always has a positive side.
    if (qFuzzyCompare(m_size, size) || size <= 0)
        return;
    m_size = size;
    setImplicitSize(m_size + 2 * margin, m_size + 2 * margin);
    Q_EMIT sizeChanged();
    update();
}

void NotchGlyph::setGlyph(const QString &glyph)
{
    if (m_glyph == glyph)
        return;
    m_glyph = glyph;
    Q_EMIT glyphChanged();
    update();
}

void NotchGlyph::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void NotchGlyph::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const double s = m_size;
    // An item 20 wide with size 10 shifts the origin by 5, so the glyph spans 5 to 15.
    painter->translate((width() - s) / 2, (height() - s) / 2);
    if (m_glyph == u"close") {
        painter->drawLine(QPointF(0, 0), QPointF(s, s));
        painter->drawLine(QPointF(s, 0), QPointF(0, s));
    } else if (m_glyph == u"settings") {
        // Three sliders with their knobs at 30, 70 and 45 percent.
        const std::pair<double, double> rows[] = {{0.15, 0.30}, {0.50, 0.70}, {0.85, 0.45}};
        for (const auto &[y, x] : rows) {
            painter->drawLine(QPointF(0, y * s), QPointF(s, y * s));
            // The knob radius stays 1.6 whatever the size, so knobs do not grow with the glyph.
            painter->drawEllipse(QPointF(x * s, y * s), 1.6, 1.6);
        }
    } else if (m_glyph == u"chat") {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(0, 0, s, 0.75 * s), 2.5, 2.5);
        QPainterPath tail;
        tail.moveTo(0.25 * s, 0.75 * s);
        tail.lineTo(0.20 * s, s);
        tail.lineTo(0.50 * s, 0.75 * s);
        // The union merges the tail into the bubble, so the stroke skips the stretch of the
        // bubble's bottom edge that the tail covers.
        painter->drawPath(bubble.united(tail));
    }
}
