#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRgb>

// The user's ink of one turn: strokes of points in fractions of the screen (top-left origin), and the frame of
// the screen they were drawn on.
struct Ink
{
    // Orange-red, whatever colour the agent's marks have: on the overlay while it is drawn and in the
    // screenshot that carries it to the agent.
    static constexpr QRgb color = qRgb(255, 90, 54);

    QList<QList<QPointF>> strokes;
    QRectF screen;
};
