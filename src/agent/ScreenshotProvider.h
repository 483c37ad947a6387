#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// The user's ink of one turn: strokes of points in fractions of the screen (top-left origin),
// and the frame of the screen they were drawn on.
struct Ink
{
    QList<QList<QPointF>> strokes;
    QRectF screen;
};

// A screenshot ready for the agent.
struct AgentImage
{
    QByteArray jpeg;
    int width = 0;
    int height = 0;
    // Image pixels per screen point, at most 1.
    double scale = 1.0;
};

// Where the agent link gets its screenshots from.
class ScreenshotProvider
{
public:
    virtual ~ScreenshotProvider() = default;
    // None when the screen cannot be captured. `screen` picks the screen (by the mouse when none);
    // the strokes are drawn into the image.
    virtual QCoro::Task<std::optional<AgentImage>> capture(int maxWidth, std::optional<QRectF> screen,
                                                           QList<QList<QPointF>> strokes) = 0;
    // The frame of the screen captured last, if any.
    [[nodiscard]] virtual std::optional<QRectF> lastScreenFrame() const = 0;
    [[nodiscard]] virtual bool capturePermitted() const = 0;
};
