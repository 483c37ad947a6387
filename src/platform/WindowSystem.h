#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <memory>
#include <optional>

class QWindow;

namespace platform {

// Pello's own top-level windows (notch, overlay, glow, pins, whiteboard), which screenshots leave out.
// Windows register once when created; closed or destroyed ones drop out by themselves.
class OwnWindows
{
public:
    void add(QWindow *window);
    void remove(QWindow *window);
    // Native ids of the registered windows that exist on the display now.
    [[nodiscard]] QList<quintptr> nativeIds() const;

private:
    QList<QPointer<QWindow>> m_windows;
};

// Left and right button presses, or pointer motion (moves and drags alike), anywhere on the display, whichever
// application has the pointer; nobody's input is grabbed. A motion event only says that the pointer moved:
// read its position from Screens. Only listens while enabled.
class PointerWatch : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Clicks, Motion };

    using QObject::QObject;
    // False where the window system cannot tell (no display, no raw input).
    [[nodiscard]] virtual bool available() const = 0;
    virtual void setEnabled(bool enabled) = 0;

Q_SIGNALS:
    // Once per batch of events read together.
    void happened();
};

// The window system's side of Pello's borderless floating windows (notch, glow, overlay, pins, whiteboard):
// stacking, taskbar, input shape, focus, and the registry of them.
class WindowSystem
{
public:
    // Stacking levels: a window of a higher level stays above every one of a lower level.
    static constexpr int whiteboardLevel = 4; // just above ordinary floating windows
    static constexpr int pinsLevel = 5;
    static constexpr int statusLevel = 25; // the overlay and the edge glow
    static constexpr int notchLevel = 26;

    virtual ~WindowSystem() = default;

    // Frameless, above other windows, never in the taskbar or pager, not focusable, at `level` among our own
    // windows, and registered as one of ours. Call before show().
    void configure(QWindow *window, int level);
    // Shows the window on top of its level: our windows of higher levels are raised back above it.
    void orderFront(QWindow *window);
    // Lets the window take keyboard focus, or not.
    void setAcceptsKeyboard(QWindow *window, bool accepts);
    // Gives the window the keyboard focus now.
    virtual void takeFocus(QWindow *window);
    // Mouse input reaches the window only inside `region` (window coordinates); elsewhere it passes through to
    // what is beneath. No region: the whole window takes input.
    virtual void setInputRegion(QWindow *window, const std::optional<QRegion> &region) = 0;
    // The active top-level window; 0 when none (or where it cannot be known).
    [[nodiscard]] virtual quintptr activeWindow() const = 0;
    // Asks the window system to activate the window (a native id as activeWindow gives it).
    virtual void activate(quintptr window) = 0;
    // A listener for clicks or pointer motion anywhere on the display, off until enabled.
    [[nodiscard]] virtual std::unique_ptr<PointerWatch> watchPointer(PointerWatch::Kind kind) = 0;

    [[nodiscard]] OwnWindows &ownWindows() { return m_own; }
    [[nodiscard]] const OwnWindows &ownWindows() const { return m_own; }

protected:
    // The window system's own states for a floating window (skip taskbar, all desktops), set before mapping.
    virtual void applyFloatingStates(QWindow *window) = 0;

private:
    OwnWindows m_own;
};

[[nodiscard]] std::unique_ptr<WindowSystem> createWindowSystem();

} // namespace platform
