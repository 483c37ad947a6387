#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The brand mark: a left half disc beside an upright ellipse, fitted into the item.
class TarvoMark : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY partChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    enum class Part { Both, HalfDisc, Ellipse };
    Q_ENUM(Part)

    explicit TarvoMark(QQuickItem *parent = nullptr);

    // The mark's design box (1.4 … 34.83 × 1 … 23) scaled to fit and centred in `rect`.
    [[nodiscard]] static QPainterPath path(const QRectF &rect, Part part);

    [[nodiscard]] Part part() const { return m_part; }
    void setPart(Part part);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void partChanged();
    void colorChanged();

private:
    Part m_part = Part::Both;
    QColor m_color = Qt::white;
};
