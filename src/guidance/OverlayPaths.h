#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <utility>

// The outlines the overlay draws, at absolute overlay-local points. QML strokes them as SVG paths.
namespace OverlayPaths {

using Polyline = QList<QPointF>;

// A slightly wobbly hand-drawn ellipse in `rect`: 71 points starting at the upper left, running
// clockwise and overshooting its start by 6/64 of a turn.
[[nodiscard]] QList<QPointF> handEllipse(const QRectF &rect);
// The control point of the bowed arrow's quadratic curve from tail `a` to tip `b`.
[[nodiscard]] QPointF arrowControl(QPointF a, QPointF b);
// The far ends of the two 16-point barbs at the tip, at ±π/7 from the curve's end direction.
[[nodiscard]] std::pair<QPointF, QPointF> arrowHead(QPointF a, QPointF b);
// The arrow as polylines: the curve (flattened into `segments` pieces), then the two barbs from the tip.
[[nodiscard]] QList<Polyline> arrow(QPointF a, QPointF b, int segments = 32);
// The first `progress` (0…1) of the polylines' total length, in drawing order.
[[nodiscard]] QList<Polyline> trimmed(const QList<Polyline> &lines, double progress);
// "M x y L x y …" per polyline.
[[nodiscard]] QString svg(const QList<Polyline> &lines);
// The ink stroke: quadratic curves to the midpoints of consecutive samples, each with the earlier sample as
// control point, so it ends at the midpoint of the last two. Fewer than two points draw nothing ("").
[[nodiscard]] QString inkSvg(const Polyline &points);
// The arrow cursor's outline in a w × h frame; its tip is the top-left corner.
[[nodiscard]] QList<QPointF> cursorArrow(QSizeF size);
// The smallest rectangle holding every point; null for none.
[[nodiscard]] QRectF bounds(const QList<Polyline> &lines);

} // namespace OverlayPaths

// Paths and colours for the overlay's QML: `OverlayDrawing.circle(rect, progress)` and so on.
class OverlayDrawing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] static QString circle(const QRectF &rect, double progress);
    Q_INVOKABLE [[nodiscard]] static QString arrow(QPointF from, QPointF to, double progress);
    // Where the circle or arrow draws, for sizing the item that holds it.
    Q_INVOKABLE [[nodiscard]] static QRectF circleBounds(const QRectF &rect);
    Q_INVOKABLE [[nodiscard]] static QRectF arrowBounds(QPointF from, QPointF to);
    // `points`: a list of points, as OverlayModel's ink strokes are.
    Q_INVOKABLE [[nodiscard]] static QString ink(const QVariantList &points);
    // Where all strokes of the ink lie (`strokes` as OverlayModel's ink); null for none.
    Q_INVOKABLE [[nodiscard]] static QRectF inkBounds(const QVariantList &strokes);
    Q_INVOKABLE [[nodiscard]] static QVariantList cursorArrow(double width, double height);
    // The colour of a `cursorColor` setting ("blue", "ink", "coral", "mint"); blue for anything else.
    Q_INVOKABLE [[nodiscard]] static QColor agentColor(const QString &name);
    // The user's ink, whatever the setting.
    Q_INVOKABLE [[nodiscard]] static QColor inkColor();
};
