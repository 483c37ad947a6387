/*
 * Drives the agent's cursor, shapes, ripples and the user's ink through an OverlayModel that the
 * QML view draws, and manages the full-screen click-through window that shows it. Pointing, cursor
 * moves and ink capture go through ensureVisible, which picks the covered screen, creates the
 * window when one is wanted and orders it in. A hide timer then counts down a quiet period, after
 * which hideNow or clear empties the model, and orderOutIfEmpty orders the window out only if
 * nothing came back meanwhile. Once the window is ordered out, the drop timer deletes it. Ink runs
 * beginInk, then addInk per pointer sample, then endInk, with a generation counter guarding the
 * delayed removal.
 */
#include "ScreenOverlayController.h"

#include "agent/ScreenshotProvider.h"
#include "app/PelloSettings.h"
#include "guidance/ScreenSpace.h"
#include "notch/FloatingWindows.h"
#include "platform/Memory.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QCoro/QCoroTimer>
#include <QEasingCurve>
#include <QLineF>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QQuickView>
#include <QSequentialAnimationGroup>

using namespace Qt::StringLiterals;

namespace {
// The standard ease-out curve (0, 0, 0.58, 1).
QEasingCurve easeOut()
{
    // A BezierSpline curve must end at (1, 1); this single segment runs there from the implicit
    // start (0, 0).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0, 0}, {0.58, 1}, {1, 1});
    return curve;
}

// Sums the segment lengths; zero or one point gives 0. Example: (0,0), (3,4), (3,10) gives 5 + 6 =
// 11.
double length(const QList<QPointF> &stroke)
{
    double sum = 0;
    for (qsizetype i = 1; i < stroke.size(); ++i)
        sum += QLineF(stroke[i - 1], stroke[i]).length();
    return sum;
}

// Ink counts as drawn when its strokes are longer than this together.
constexpr double meaningfulInkLength = 60;
// Strokes need more points than this to be kept.
constexpr qsizetype minimumStrokePoints = 5;
// Samples closer than this to the last one add nothing visible.
constexpr double inkSpacing = 2;
} // namespace

// The ink fade is built once and restarted by endInk: a pause of inkFadeDelay, then inkOpacity
// eases to 0 over inkFade. It has no start value, so it fades from whatever the opacity is. With
// the defaults it is done after 800 + 1600 = 2400 ms, before the 2600 ms removal empties the ink.
ScreenOverlayController::ScreenOverlayController(PelloSettings &settings, FloatingWindows &windows,
                                                 ScreenshotProvider *lastCapture, Timing timing, bool window,
                                                 QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_windows(windows)
    , m_screens(windows.screens())
    , m_system(windows.system())
    , m_lastCapture(lastCapture)
    , m_timing(timing)
    , m_withWindow(window)
    , m_model(new OverlayModel(this))
    , m_screenFrame(windows.screen().frame)
{

    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &ScreenOverlayController::hideNow);
    m_dropTimer.setSingleShot(true);
    connect(&m_dropTimer, &QTimer::timeout, this, &ScreenOverlayController::dropWindow);

    auto *fade = new QSequentialAnimationGroup(this);
    fade->addAnimation(new QPauseAnimation(int(m_timing.inkFadeDelay.count()), fade));
    auto *opacity = new QPropertyAnimation(m_model, "inkOpacity", fade);
    opacity->setEndValue(0.0);
    opacity->setDuration(int(m_timing.inkFade.count()));
    opacity->setEasingCurve(easeOut());
    fade->addAnimation(opacity);
    m_inkFade = fade;
}

ScreenOverlayController::~ScreenOverlayController() = default;

QQuickWindow *ScreenOverlayController::window() const
{
    return m_window.get();
}

void ScreenOverlayController::createWindow()
{
    // Ordered out, the full-screen window gives back its graphics context and scene graph.
    m_window = m_windows.create({.source = QUrl(u"qrc:/qt/qml/Pello/guidance/qml/ScreenOverlayView.qml"_s),
                                 .properties = {{u"overlay"_s, QVariant::fromValue(m_model)},
                                                {u"settings"_s, QVariant::fromValue(&m_settings)}},
                                 .title = u"Pello Overlay"_s,
                                 .level = platform::WindowSystem::statusLevel,
                                 .input = FloatingWindows::Input::ClickThrough,
                                 .geometry = m_screenFrame.toAlignedRect(),
                                 .keepGraphics = false});
}

// Runs from the drop timer, and does nothing if the overlay was shown again meanwhile. release()
// leaves m_window null at once, so the next ensureVisible builds a new window.
void ScreenOverlayController::dropWindow()
{
    if (m_shown || !m_window)
        return;
    // Not from inside the window's own event handling: deleted on the next turn of the event loop.
    m_window.release()->deleteLater();
    QTimer::singleShot(0, this, [] { platform::releaseFreedMemory(); });
}

// Showing cancels a pending drop, and hiding a window starts the drop countdown. A shown window is
// ordered front on every call, even when it is already shown, but the signal fires only on a real
// change.
void ScreenOverlayController::setShown(bool shown)
{
    if (shown)
        m_dropTimer.stop();
    else if (m_window)
        m_dropTimer.start(m_timing.dropWindow);
    if (m_window) {
        // On top of the other status-level windows, never above the notch.
        if (shown)
            m_windows.orderFrontClickThrough(m_window.get());
        else
            m_window->hide();
    }
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT windowShownChanged();
}

// Stops any pending hide so the overlay isn't taken away while in use. The screen is chosen in
// this order: the one asked for, then the one the agent last captured, then the current one.
void ScreenOverlayController::ensureVisible(std::optional<QRectF> on)
{
    m_hideTimer.stop();
    QRectF target = m_screenFrame;
    if (on)
        target = *on;
    else if (const std::optional<QRectF> captured = m_lastCapture ? m_lastCapture->lastScreenFrame() : std::nullopt)
        target = *captured;
    if (m_withWindow && !m_window)
        createWindow();
    // The window is also resized when its geometry has drifted from the target. Example: frame
    // (0,0,1920,1080) and a last capture at (1920,0,2560,1440) move the frame and window there.
    if (target != m_screenFrame || (m_window && QRectF(m_window->geometry()) != target)) {
        m_screenFrame = target;
        if (m_window)
            m_window->setGeometry(target.toAlignedRect());
    }
    setShown(true);
}

void ScreenOverlayController::scheduleHide(Duration delay)
{
    // Restarting replaces the pending hide; the timer dies with the controller.
    m_hideTimer.start(delay);
}

// The hideMs fade runs first; after hideOrderOut (450 ms by default) the window leaves only if
// ripples or ink don't still fill the model.
void ScreenOverlayController::hideNow()
{
    m_model->setTransition(hideMs);
    m_model->setCursorVisible(false);
    m_model->clearShapes();
    m_model->setCursorLabel(std::nullopt);
    orderOutLater(m_timing.hideOrderOut);
}

void ScreenOverlayController::orderOutLater(Duration delay)
{
    QTimer::singleShot(delay, this, &ScreenOverlayController::orderOutIfEmpty);
}

// Something added after a hide or clear keeps the window in.
void ScreenOverlayController::orderOutIfEmpty()
{
    if (m_model->isEmpty())
        setShown(false);
}

// Fractions are clamped onto the screen, and an empty label means none. The task moveCursor
// returns isn't awaited, so this returns once the coroutine reaches its sleep.
void ScreenOverlayController::point(double x, double y, QString label)
{
    ensureVisible();
    const QPointF target = ScreenSpace::fractionToLocal(x, y, m_screenFrame);
    moveCursor(target, label.isEmpty() ? std::nullopt : std::optional<QString>(std::move(label)));
}

ScreenOverlayController::Duration ScreenOverlayController::motionWait() const
{
    return m_settings.reduceMotion() ? m_timing.reducedMotionWait : m_timing.motionWait;
}

// On a 1920-wide screen, a hidden cursor is first placed at (960, 6) and then sent to `to`.
QCoro::Task<> ScreenOverlayController::moveCursor(QPointF to, std::optional<QString> label)
{
    ensureVisible();
    if (!m_model->cursorVisible()) {
        // A hidden cursor comes in from the top centre of the screen.
        m_model->setCursor({m_screenFrame.width() * 0.5, 6}, true);
        m_model->setTransition(appearMs);
        m_model->setCursorVisible(true);
    }
    m_model->setCursor(to);
    // A label shows only when the pointerLabels setting is on.
    const bool showLabel = m_settings.pointerLabels() && label && !label->isEmpty();
    m_model->setCursorLabel(showLabel ? label : std::nullopt);

    // The caller (a click, say) resumes once the view's motion has had time to arrive.
    QPointer<ScreenOverlayController> self(this);
    co_await QCoro::sleepFor(motionWait());
    // The controller may have been destroyed during the sleep; the QPointer keeps the code after
    // it from touching freed members. The hide countdown starts only after the motion, so by
    // default it comes 520 + 10000 ms after the call.
    if (!self)
        co_return;
    scheduleHide(m_timing.pointHide);
}

void ScreenOverlayController::setCursor(QPointF to)
{
    m_model->setCursor(to, true);
}

void ScreenOverlayController::add(OverlayShape shape)
{
    // The oldest shape beyond six goes without a fade; the new one draws itself on.
    m_model->setTransition(0);
    m_model->addShape(shape);
    scheduleHide(m_timing.shapeHide);
}

// The pending hide stops because clear does its work now; the window leaves after clearOrderOut if
// the model is empty.
void ScreenOverlayController::clear()
{
    m_hideTimer.stop();
    m_model->setTransition(clearMs);
    m_model->clearShapes();
    m_model->setCursorVisible(false);
    m_model->setCursorLabel(std::nullopt);
    orderOutLater(m_timing.clearOrderOut);
}

void ScreenOverlayController::ripple(QPointF at)
{
    OverlayRipple ripple;
    ripple.point = at;
    m_model->addRipple(ripple);
    // The removal targets this ripple's id, so ripples added later stay. With `this` as the
    // context, the removal never fires after the controller is gone.
    QTimer::singleShot(m_timing.rippleLife, this, [this, id = ripple.id] { m_model->removeRipple(id); });
}

QPointF ScreenOverlayController::globalPoint(QPointF local) const
{
    // When no main screen is reported, the covered screen's height stands in for the primary
    // height.
    const std::optional<platform::ScreenInfo> primary = m_screens.mainScreen();
    const double primaryHeight = primary ? primary->frame.height() : m_screenFrame.height();
    return ScreenSpace::localToEvent(local, m_screenFrame, primaryHeight);
}

// Covers the screen under the mouse, not the last captured one. Raising the generation voids an
// earlier capture's pending removal; the fade stops and the opacity returns to 1.
void ScreenOverlayController::beginInk()
{
    const std::optional<platform::ScreenInfo> screen = m_screens.screenAt(m_screens.mouseLocation());
    ensureVisible(screen ? std::optional<QRectF>(QRectF(screen->frame)) : std::nullopt);

    ++m_inkGeneration;
    m_inkFade->stop();
    // Starts one empty stroke: addInk appends to the last stroke and ignores samples while the ink
    // list is empty.
    m_model->setInk({{}});
    m_model->setInkOpacity(1);
    m_capturing = true;

    // The pointer watch is created once and reused. Each motion event samples the current mouse
    // location rather than any event data.
    if (!m_pointer) {
        m_pointer = m_system.watchPointer(platform::PointerWatch::Kind::Motion);
        connect(m_pointer.get(), &platform::PointerWatch::happened, this,
                [this] { addInk(QPointF(m_screens.mouseLocation())); });
    }
    m_pointer->setEnabled(true);
}

void ScreenOverlayController::addInk(QPointF global)
{
    if (!m_capturing || !m_screenFrame.contains(global) || m_model->ink().isEmpty())
        return;
    const QPointF local = ScreenSpace::globalToLocal(global, m_screenFrame);
    const QList<QPointF> &stroke = m_model->ink().last();
    // Example: last point (100,100) and new (101,101) are 1.41 apart, under 2, so the sample is
    // skipped.
    if (!stroke.isEmpty() && QLineF(stroke.last(), local).length() < inkSpacing)
        return;
    m_model->appendInk(local);
}

std::optional<Ink> ScreenOverlayController::endInk()
{
    m_capturing = false;
    if (m_pointer)
        m_pointer->setEnabled(false);

    QList<QList<QPointF>> kept;
    double total = 0;
    for (const QList<QPointF> &stroke : m_model->ink()) {
        // Strokes of fewer than five points are dropped from what the agent gets, yet they still
        // show until removed.
        if (stroke.size() < minimumStrokePoints)
            continue;
        kept.append(stroke);
        total += length(stroke);
    }

    // After any capture the ink list holds at least one stroke, so drawn ink always fades and
    // goes, even when too short to hand on.
    if (!m_model->ink().isEmpty()) {
        m_inkFade->stop();
        m_inkFade->start();
        // Only this capture's ink goes: a capture begun meanwhile keeps its own.
        QTimer::singleShot(m_timing.inkRemoval, this, [this, generation = m_inkGeneration] {
            if (generation != m_inkGeneration)
                return;
            m_model->setInk({});
            orderOutIfEmpty();
        });
    }

    // Example: kept strokes of 25 and 30 total 55, so nothing is returned. Exactly 60 is also too
    // little.
    if (total <= meaningfulInkLength)
        return std::nullopt;
    Ink ink{{}, m_screenFrame};
    for (const QList<QPointF> &stroke : kept) {
        QList<QPointF> normalised;
        normalised.reserve(stroke.size());
        // Example: local (480, 270) on a 1920 × 1080 screen becomes (0.25, 0.25).
        for (const QPointF &point : stroke)
            normalised.append(ScreenSpace::localToInk(point, m_screenFrame));
        ink.strokes.append(normalised);
    }
    return ink;
}
