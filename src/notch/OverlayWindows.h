#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>

#include <memory>
#include <optional>

class QWindow;
class QSocketNotifier;

// The borderless floating windows of the program (notch, glow, overlay, pins) on the X server:
// stacking, taskbar, input shape and focus. Without X11 every call does nothing.
namespace OverlayWindows {

// Stacking levels: a window of a higher level stays above every one of a lower level.
inline constexpr int statusLevel = 25; // the overlay and the edge glow
inline constexpr int notchLevel = 26;

// Frameless, above other windows, never in the taskbar or pager, not focusable, at `level` among our own
// windows. Call before show().
void configure(QWindow *window, int level);
// Shows the window on top of its level: our windows of higher levels are raised back above it.
void orderFront(QWindow *window);
// Lets the window take keyboard focus, or not.
void setAcceptsKeyboard(QWindow *window, bool accepts);
// Gives the window the keyboard focus now. Our windows are not the window manager's to activate.
void takeFocus(QWindow *window);
// Mouse input reaches the window only inside `region` (window coordinates); elsewhere it passes
// through to what is beneath. No region: the whole window takes input.
void setInputRegion(QWindow *window, const std::optional<QRegion> &region);
// The active top-level window (EWMH _NET_ACTIVE_WINDOW, else the X input focus); 0 when none.
[[nodiscard]] quintptr activeWindow();
// Asks the window manager to activate the window, or focuses it directly when there is none.
void activate(quintptr window);

} // namespace OverlayWindows

// Left and right button presses, or pointer motion (moves and drags alike), anywhere on the display, read
// as XInput2 raw events from a connection of its own; nobody's input is grabbed. Raw motion carries device
// deltas, so a motion event only says that the pointer moved: read its position from platform::Screens.
// Only listens while enabled.
class GlobalInput : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Clicks, Motion };

    explicit GlobalInput(Kind kind, QObject *parent = nullptr);
    ~GlobalInput() override;

    // False when the X server lacks XInput2 or the display cannot be opened.
    [[nodiscard]] bool available() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    // Once per batch of events read together.
    void happened();

private:
    void readEvents();

    struct X;
    std::unique_ptr<X> m_x;
    Kind m_kind;
    QSocketNotifier *m_notifier = nullptr;
    bool m_enabled = false;
};
