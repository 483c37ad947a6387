#pragma once

#include "base/Ink.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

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
    // The width every screenshot for the agent is scaled down to, at most.
    static constexpr int maxWidth = 1440;

    virtual ~ScreenshotProvider() = default;
    // None when the screen cannot be captured. `screen` picks the screen (by the mouse when none);
    // the strokes are drawn into the image.
    virtual QCoro::Task<std::optional<AgentImage>> capture(int maxWidth, std::optional<QRectF> screen,
                                                           QList<QList<QPointF>> strokes) = 0;
    // The frame of the screen captured last, if any.
    [[nodiscard]] virtual std::optional<QRectF> lastScreenFrame() const = 0;
    [[nodiscard]] virtual bool capturePermitted() const = 0;
};
