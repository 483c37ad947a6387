#pragma once

#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace platform {
class PermissionService;
class Screens;
} // namespace platform

// Screenshots for the agent: one screen, without Pello's windows, cursor drawn, at most `maxWidth` wide,
// the user's ink drawn in, JPEG. Capture, scaling and encoding run on a worker thread.
class ScreenSnapshot : public QObject
{
    Q_OBJECT
public:
    static constexpr int jpegQuality = 72;

    // Points in fractions of the captured screen, (0, 0) top-left, (1, 1) bottom-right.
    using Stroke = QList<QPointF>;
    using Strokes = QList<Stroke>;

    struct Image
    {
        QByteArray data; // the JPEG file
        int width = 0;
        int height = 0;
        // Image pixels per screen point, at most 1.
        double scale = 1.0;
        // Frame of the captured screen in global coordinates.
        QRect screenFrame;
    };

    ScreenSnapshot(platform::Screens &screens, platform::PermissionService &permissions,
                   const platform::OwnWindows &ownWindows, std::unique_ptr<platform::ScreenCapture> capture,
                   QObject *parent = nullptr);
    ~ScreenSnapshot() override;

    // The screen whose frame equals `screenFrame`, else the one under the mouse when no frame is given, else
    // the main screen. None when capture is not permitted or fails; never throws.
    QCoro::Task<std::optional<Image>> capture(int maxWidth, std::optional<QRect> screenFrame, Strokes ink);

    // The frame of the screen captured last; none before the first successful capture.
    [[nodiscard]] std::optional<QRect> lastScreenFrame() const { return m_lastScreenFrame; }

    // min(maxWidth ÷ screen width, 1).
    [[nodiscard]] static double scaleFor(int maxWidth, int screenWidth);
    // The screen's size times the scale, each side truncated.
    [[nodiscard]] static QSize outputSize(QSize screen, double scale);
    // Draws the strokes into the image: the ink colour, max(width ÷ 360, 4) pixels wide, rounded.
    static void drawInk(QImage &image, const Strokes &ink);
    // Empty when encoding fails.
    [[nodiscard]] static QByteArray encodeJpeg(const QImage &image, int quality = jpegQuality);

Q_SIGNALS:
    void lastScreenFrameChanged();

private:
    platform::Screens &m_screens;
    platform::PermissionService &m_permissions;
    const platform::OwnWindows &m_ownWindows;
    std::unique_ptr<platform::ScreenCapture> m_capture;
    // One worker: the capture's X connection serves one thread at a time, so captures queue up.
    QThreadPool m_worker;
    std::optional<QRect> m_lastScreenFrame;
};
