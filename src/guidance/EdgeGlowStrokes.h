#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One half of the screen frame, from the top centre down one side to the bottom centre, so that
// trimming both halves from their start grows the glow out of the notch.
namespace HalfFrame {
enum class Side { Left, Right };
[[nodiscard]] QPainterPath path(const QRectF &rect, Side side, double cornerRadius);
// The path flattened and cut after `fraction` (0…1) of its length.
[[nodiscard]] QPolygonF trimmed(const QPainterPath &path, double fraction);
} // namespace HalfFrame

// The glow's alpha: for each half frame, trimmed to `reveal`, three soft strokes (halo, body, core)
// in white. The view colours it with the turning gradient; it repaints only when `reveal` changes.
// Where shader effects are not drawn, it colours the strokes itself: with `colors` set they take a conical
// gradient turned by `angle`, and the item may show just one band of a larger `frame`.
class EdgeGlowStrokes : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double reveal READ reveal WRITE setReveal NOTIFY revealChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(QVariantList colors READ colorList WRITE setColorList NOTIFY colorsChanged)
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY angleChanged)
public:
    explicit EdgeGlowStrokes(QQuickItem *parent = nullptr);

    [[nodiscard]] double reveal() const { return m_reveal; }
    void setReveal(double reveal);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // The rectangle the half frames run along, in item coordinates; empty: the item's own bounds.
    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    // The gradient's stops, evenly spaced round the frame's centre; empty: white, for the view to colour.
    [[nodiscard]] QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);
    [[nodiscard]] QVariantList colorList() const;
    void setColorList(const QVariantList &colors);
    // Clockwise turn of the gradient, in degrees.
    [[nodiscard]] double angle() const { return m_angle; }
    void setAngle(double angle);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void revealChanged();
    void cornerRadiusChanged();
    void frameChanged();
    void colorsChanged();
    void angleChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    [[nodiscard]] QRectF frameRect() const;
    void paintStrokes(QPainter *painter) const;

    double m_reveal = 0;
    double m_cornerRadius = 0;
    QRectF m_frame;
    QList<QColor> m_colors;
    double m_angle = 0;
    // The white strokes at the painter's resolution: the turning gradient only recolours them.
    QImage m_mask;
    bool m_maskStale = true;
};
