#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QQuickPaintedItem>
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
class EdgeGlowStrokes : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double reveal READ reveal WRITE setReveal NOTIFY revealChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
public:
    explicit EdgeGlowStrokes(QQuickItem *parent = nullptr);

    [[nodiscard]] double reveal() const { return m_reveal; }
    void setReveal(double reveal);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void revealChanged();
    void cornerRadiusChanged();

private:
    double m_reveal = 0;
    double m_cornerRadius = 0;
};
