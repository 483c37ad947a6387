/*
 * Holds the overlay state the QML views read: the drawn cursor and its label, the agent's shapes,
 * click ripples and ink strokes, each with its own change signal. Setters skip the signal when the
 * value is unchanged. The list getters convert the structs into plain variant maps and lists for
 * the views. isEmpty tells the owner when nothing is left to show.
 */
#include "OverlayModel.h"

using namespace Qt::StringLiterals;

OverlayShape OverlayShape::circle(QRectF rect, std::optional<QString> label)
{
    // Each factory sets only the fields its kind uses; the fresh id comes from the member
    // initialiser.
    OverlayShape shape;
    shape.kind = Kind::Circle;
    shape.rect = rect;
    shape.label = std::move(label);
    return shape;
}

OverlayShape OverlayShape::arrow(QPointF from, QPointF to, std::optional<QString> label)
{
    OverlayShape shape;
    shape.kind = Kind::Arrow;
    shape.from = from;
    shape.to = to;
    shape.label = std::move(label);
    return shape;
}

OverlayShape OverlayShape::highlight(QRectF rect)
{
    OverlayShape shape;
    shape.kind = Kind::Highlight;
    shape.rect = rect;
    return shape;
}

QString OverlayShape::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Circle:
        return u"circle"_s;
    case Kind::Arrow:
        return u"arrow"_s;
    case Kind::Highlight:
        return u"highlight"_s;
    }
    // Reached only for a Kind value outside the enum, which gets an empty name.
    return {};
}

QVariantMap OverlayShape::toVariant() const
{
    // Every field is written for every kind, so a circle still carries default from and to points.
    return {{u"id"_s, id.toString(QUuid::WithoutBraces)},
            {u"kind"_s, kindName(kind)},
            {u"rect"_s, rect},
            {u"from"_s, from},
            {u"to"_s, to},
            {u"label"_s, label.value_or(QString())}};
}

void OverlayModel::setCursor(QPointF cursor, bool jump)
{
    // The point and the jump flag share cursorChanged, so a change in either alone emits.
    // Repeating both unchanged does nothing.
    if (m_cursor == cursor && m_cursorJumps == jump)
        return;
    m_cursor = cursor;
    m_cursorJumps = jump;
    Q_EMIT cursorChanged();
}

void OverlayModel::setCursorVisible(bool visible)
{
    if (m_cursorVisible == visible)
        return;
    m_cursorVisible = visible;
    Q_EMIT cursorVisibleChanged();
}

void OverlayModel::setCursorLabel(const std::optional<QString> &label)
{
    if (m_cursorLabel == label)
        return;
    m_cursorLabel = label;
    Q_EMIT cursorLabelChanged();
}

void OverlayModel::addShape(const OverlayShape &shape)
{
    m_shapes.append(shape);
    // Trims from the front, so adding a seventh shape drops the oldest and keeps six.
    while (m_shapes.size() > maxShapes)
        m_shapes.removeFirst();
    Q_EMIT shapesChanged();
}

void OverlayModel::clearShapes()
{
    if (m_shapes.isEmpty())
        return;
    m_shapes.clear();
    Q_EMIT shapesChanged();
}

void OverlayModel::addRipple(const OverlayRipple &ripple)
{
    // Ripples are neither deduplicated nor capped; each stays until removeRipple is called with
    // its id.
    m_ripples.append(ripple);
    Q_EMIT ripplesChanged();
}

void OverlayModel::removeRipple(const QUuid &id)
{
    // Signals only when some ripple had that id, so removing an unknown or already removed id is
    // silent.
    if (m_ripples.removeIf([&](const OverlayRipple &ripple) { return ripple.id == id; }) > 0)
        Q_EMIT ripplesChanged();
}

void OverlayModel::setInk(const QList<QList<QPointF>> &ink)
{
    if (m_ink == ink)
        return;
    m_ink = ink;
    Q_EMIT inkChanged();
}

void OverlayModel::appendInk(QPointF point)
{
    // A stroke must already exist through setInk; with no strokes the point is dropped and nothing
    // is emitted.
    if (m_ink.isEmpty())
        return;
    m_ink.last().append(point);
    Q_EMIT inkChanged();
}

void OverlayModel::setInkOpacity(double opacity)
{
    if (qFuzzyCompare(m_inkOpacity, opacity))
        return;
    m_inkOpacity = opacity;
    Q_EMIT inkOpacityChanged();
}

void OverlayModel::setTransition(int milliseconds)
{
    if (m_transition == milliseconds)
        return;
    m_transition = milliseconds;
    Q_EMIT transitionChanged();
}

bool OverlayModel::isEmpty() const
{
    // Cursor label, ink opacity and transition do not count, and a single empty ink stroke still
    // keeps the model non-empty.
    return !m_cursorVisible && m_shapes.isEmpty() && m_ripples.isEmpty() && m_ink.isEmpty();
}

QVariantList OverlayModel::shapeList() const
{
    QVariantList list;
    list.reserve(m_shapes.size());
    for (const OverlayShape &shape : m_shapes)
        list.append(shape.toVariant());
    return list;
}

QVariantList OverlayModel::rippleList() const
{
    QVariantList list;
    list.reserve(m_ripples.size());
    // Each ripple's point is flattened to separate x and y numbers.
    for (const OverlayRipple &ripple : m_ripples)
        list.append(QVariantMap{{u"id"_s, ripple.id.toString(QUuid::WithoutBraces)},
                                {u"x"_s, ripple.point.x()},
                                {u"y"_s, ripple.point.y()}});
    return list;
}

QVariantList OverlayModel::inkList() const
{
    QVariantList strokes;
    strokes.reserve(m_ink.size());
    for (const QList<QPointF> &stroke : m_ink) {
        QVariantList points;
        points.reserve(stroke.size());
        for (const QPointF &point : stroke)
            points.append(point);
        // Wrapping the inner list in a QVariant keeps each stroke as one nested entry. Appending a
        // QVariantList directly would spread its points into the outer list.
        strokes.append(QVariant(points));
    }
    return strokes;
}
