#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The whiteboard's dot grid in one canvas: 2-point dots on a 24-point pitch, the first 18 points in.
class WhiteboardGrid : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    static constexpr double first = 18;
    static constexpr double pitch = 24;
    static constexpr double dot = 2;

    explicit WhiteboardGrid(QQuickItem *parent = nullptr);

    // The top-left corners of the dots on a board of `size`.
    [[nodiscard]] static QList<QPointF> dots(QSizeF size);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color;
};
