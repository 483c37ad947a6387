#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// What the computer executor needs of the overlay: the screen its coordinates refer to, the drawn
// cursor and click ripples. Points are overlay-local (origin top-left of the covered screen).
class CursorOverlay
{
public:
    virtual ~CursorOverlay() = default;
    // Brings the overlay onto a screen and in front: the given frame (global coordinates), else the
    // screen last captured for the agent, else the one it covers now.
    virtual void ensureVisible(std::optional<QRectF> on = std::nullopt) = 0;
    // The covered screen, global coordinates.
    [[nodiscard]] virtual QRectF screenFrame() const = 0;
    // Glides the drawn cursor there; returns once the motion has had time to finish.
    virtual QCoro::Task<> moveCursor(QPointF to, std::optional<QString> label) = 0;
    // Places the drawn cursor at once (a drag moves it along step by step).
    virtual void setCursor(QPointF to) = 0;
    virtual void ripple(QPointF at) = 0;
    // The point where synthetic mouse events must go for an overlay-local point.
    [[nodiscard]] virtual QPointF globalPoint(QPointF local) const = 0;
};
