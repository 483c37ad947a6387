#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The notch outline: top corners flaring out into the screen edge, rounded bottom corners.
// Both radii are properties so a form change animates them with the size.
class NotchShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY topRadiusChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY bottomRadiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit NotchShape(QQuickItem *parent = nullptr);

    [[nodiscard]] static QPainterPath path(const QRectF &rect, double topRadius, double bottomRadius);

    [[nodiscard]] double topRadius() const { return m_topRadius; }
    void setTopRadius(double radius);
    [[nodiscard]] double bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(double radius);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void topRadiusChanged();
    void bottomRadiusChanged();
    void colorChanged();

private:
    double m_topRadius = 6;
    double m_bottomRadius = 10;
    QColor m_color = Qt::black;
};
