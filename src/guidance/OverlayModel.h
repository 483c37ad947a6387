#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One circle, arrow or highlight the agent drew. Points are overlay-local.
struct OverlayShape
{
    enum class Kind { Circle, Arrow, Highlight };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::Circle;
    // The rectangle the ellipse is drawn in (circle) or the highlighted one.
    QRectF rect;
    // Tail and tip (arrow).
    QPointF from;
    QPointF to;
    std::optional<QString> label;

    [[nodiscard]] static OverlayShape circle(QRectF rect, std::optional<QString> label);
    [[nodiscard]] static OverlayShape arrow(QPointF from, QPointF to, std::optional<QString> label);
    [[nodiscard]] static OverlayShape highlight(QRectF rect);
    [[nodiscard]] static QString kindName(Kind kind);
    // {id, kind ("circle", "arrow", "highlight"), rect, from, to, label ("" for none)}, for the views.
    [[nodiscard]] QVariantMap toVariant() const;
};

struct OverlayRipple
{
    QUuid id = QUuid::createUuid();
    QPointF point;
};

// What the overlay shows, in overlay-local points (origin top-left of the covered screen). Changes are
// applied at once; the views animate them (cursor glide, fades, shapes drawing themselves on).
class OverlayModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the overlay controller")
    Q_PROPERTY(QPointF cursor READ cursor NOTIFY cursorChanged)
    Q_PROPERTY(bool cursorVisible READ cursorVisible NOTIFY cursorVisibleChanged)
    // "" when there is none.
    Q_PROPERTY(QString cursorLabel READ cursorLabelText NOTIFY cursorLabelChanged)
    // Maps as OverlayShape::toVariant gives them, oldest first.
    Q_PROPERTY(QVariantList shapes READ shapeList NOTIFY shapesChanged)
    // Maps {id, x, y}.
    Q_PROPERTY(QVariantList ripples READ rippleList NOTIFY ripplesChanged)
    // Strokes, each a list of points.
    Q_PROPERTY(QVariantList ink READ inkList NOTIFY inkChanged)
    Q_PROPERTY(double inkOpacity READ inkOpacity WRITE setInkOpacity NOTIFY inkOpacityChanged)
    // Whether the next cursor move jumps there (placing a hidden cursor) instead of gliding.
    Q_PROPERTY(bool cursorJumps READ cursorJumps NOTIFY cursorChanged)
    // How long the views fade what the next changes show or take away (ms); 0 for at once.
    Q_PROPERTY(int transition READ transition NOTIFY transitionChanged)
public:
    static constexpr int maxShapes = 6;

    using QObject::QObject;

    [[nodiscard]] QPointF cursor() const { return m_cursor; }
    // `jump`: placed without animation.
    void setCursor(QPointF cursor, bool jump = false);
    [[nodiscard]] bool cursorJumps() const { return m_cursorJumps; }
    [[nodiscard]] bool cursorVisible() const { return m_cursorVisible; }
    void setCursorVisible(bool visible);
    [[nodiscard]] std::optional<QString> cursorLabel() const { return m_cursorLabel; }
    [[nodiscard]] QString cursorLabelText() const { return m_cursorLabel.value_or(QString()); }
    void setCursorLabel(const std::optional<QString> &label);

    [[nodiscard]] const QList<OverlayShape> &shapes() const { return m_shapes; }
    // Appends; beyond six the oldest goes.
    void addShape(const OverlayShape &shape);
    void clearShapes();

    [[nodiscard]] const QList<OverlayRipple> &ripples() const { return m_ripples; }
    void addRipple(const OverlayRipple &ripple);
    void removeRipple(const QUuid &id);

    [[nodiscard]] const QList<QList<QPointF>> &ink() const { return m_ink; }
    void setInk(const QList<QList<QPointF>> &ink);
    // Appends to the last stroke.
    void appendInk(QPointF point);
    [[nodiscard]] double inkOpacity() const { return m_inkOpacity; }
    void setInkOpacity(double opacity);

    [[nodiscard]] int transition() const { return m_transition; }
    void setTransition(int milliseconds);

    // Nothing shown: the window may be taken off screen.
    [[nodiscard]] bool isEmpty() const;

    [[nodiscard]] QVariantList shapeList() const;
    [[nodiscard]] QVariantList rippleList() const;
    [[nodiscard]] QVariantList inkList() const;

Q_SIGNALS:
    void cursorChanged();
    void cursorVisibleChanged();
    void cursorLabelChanged();
    void shapesChanged();
    void ripplesChanged();
    void inkChanged();
    void inkOpacityChanged();
    void transitionChanged();

private:
    QPointF m_cursor;
    bool m_cursorJumps = false;
    bool m_cursorVisible = false;
    std::optional<QString> m_cursorLabel;
    QList<OverlayShape> m_shapes;
    QList<OverlayRipple> m_ripples;
    QList<QList<QPointF>> m_ink;
    double m_inkOpacity = 1.0;
    int m_transition = 0;
};
