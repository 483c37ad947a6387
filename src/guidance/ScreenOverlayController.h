#pragma once

#include "conversation/ConversationPorts.h"
#include "guidance/CursorOverlay.h"
#include "guidance/OverlayModel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {
class PointerWatch;
class Screens;
class WindowSystem;
} // namespace platform
class FloatingWindows;
class PelloSettings;
class QAnimationGroup;
class QQuickView;
class QQuickWindow;
class ScreenshotProvider;

// The overlay's delays and durations; tests shorten them.
struct ScreenOverlayTiming
{
    // How long moveCursor waits for its motion to finish (spring / reduced motion).
    std::chrono::milliseconds motionWait{520};
    std::chrono::milliseconds reducedMotionWait{160};
    // Quiet periods before the automatic hide, after pointing and after drawing.
    std::chrono::milliseconds pointHide{10000};
    std::chrono::milliseconds shapeHide{12000};
    // The window leaves the screen this long after a hide or clear, when nothing is shown by then.
    std::chrono::milliseconds hideOrderOut{450};
    std::chrono::milliseconds clearOrderOut{300};
    std::chrono::milliseconds rippleLife{700};
    // After endInk: the ink stays, then fades, and is removed.
    std::chrono::milliseconds inkFadeDelay{800};
    std::chrono::milliseconds inkFade{1600};
    std::chrono::milliseconds inkRemoval{2600};
};

// The agent's cursor, marks and ripples and the user's ink on a transparent, click-through window over
// one screen; hides itself after a quiet period and leaves the screen whenever nothing is shown.
class ScreenOverlayController : public QObject, public CursorOverlay, public InkOverlay
{
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    using Timing = ScreenOverlayTiming;

    // The fade durations of the model's changes, for the views (OverlayModel::transition).
    static constexpr int appearMs = 150;
    static constexpr int addMs = 200;
    static constexpr int clearMs = 250;
    static constexpr int hideMs = 350;

    // `window` false: everything but the window itself, for tests.
    ScreenOverlayController(PelloSettings &settings, FloatingWindows &windows, ScreenshotProvider *lastCapture,
                            Timing timing = {}, bool window = true, QObject *parent = nullptr);
    ~ScreenOverlayController() override;

    [[nodiscard]] OverlayModel *model() { return m_model; }

    // Points at agent fractions of the covered screen (clamped), on the screen the agent last saw.
    // Starts the motion and returns at once.
    void point(double x, double y, QString label);
    // Adds a circle, arrow or highlight; beyond six the oldest goes.
    void add(OverlayShape shape);
    // Takes the cursor and shapes away (ripples and ink run out by themselves).
    void clear() override;

    void beginInk() override;
    std::optional<Ink> endInk() override;
    // One mouse sample in global coordinates; ignored off the covered screen or outside a capture.
    void addInk(QPointF global);

    void ensureVisible(std::optional<QRectF> on = std::nullopt) override;
    [[nodiscard]] QRectF screenFrame() const override { return m_screenFrame; }
    QCoro::Task<> moveCursor(QPointF to, std::optional<QString> label) override;
    void setCursor(QPointF to) override;
    void ripple(QPointF at) override;
    [[nodiscard]] QPointF globalPoint(QPointF local) const override;

    // How long a cursor move waits with the current settings.
    [[nodiscard]] Duration motionWait() const;
    // The window; null until first shown.
    [[nodiscard]] QQuickWindow *window() const;
    // Whether the overlay is ordered in (also tracked without a window).
    [[nodiscard]] bool windowShown() const { return m_shown; }
    // Whether an automatic hide is pending.
    [[nodiscard]] bool hidePending() const { return m_hideTimer.isActive(); }

Q_SIGNALS:
    void windowShownChanged();

private:
    void createWindow();
    void scheduleHide(Duration delay);
    void hideNow();
    void orderOutIfEmpty();
    void orderOutLater(Duration delay);
    void setShown(bool shown);

    PelloSettings &m_settings;
    FloatingWindows &m_windows;
    const platform::Screens &m_screens;
    platform::WindowSystem &m_system;
    ScreenshotProvider *m_lastCapture;
    Timing m_timing;
    bool m_withWindow;
    OverlayModel *m_model;
    std::unique_ptr<QQuickView> m_window;
    QRectF m_screenFrame;
    bool m_shown = false;
    QTimer m_hideTimer;
    std::unique_ptr<platform::PointerWatch> m_pointer;
    bool m_capturing = false;
    // Counts captures, so the delayed emptying of an earlier one leaves a newer capture's ink alone.
    quint64 m_inkGeneration = 0;
    QAnimationGroup *m_inkFade = nullptr;
};
