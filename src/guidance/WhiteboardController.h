#pragma once

#include "app/RequestTargets.h"

#include <QMargins>
#include <QObject>
#include <QRectF>
#include <QTimer>

#include <chrono>
#include <memory>

class FloatingWindows;
class PelloSettings;
class QQuickView;
class QQuickWindow;
class WhiteboardModel;
namespace platform {
struct ScreenInfo;
class WindowSystem;
} // namespace platform

struct WhiteboardTiming
{
    // After a close, the window leaves the screen this much later unless the board was opened again.
    std::chrono::milliseconds closeOrderOut{500};
    // A clear fades the items out over this long before their rows go.
    std::chrono::milliseconds clearFade{200};
};

// The whiteboard: a sheet of paper in a window of its own, centred on the notch screen, on which the
// agent's items draw themselves one after another. The window takes clicks (its close button) but never
// the keyboard: the user's focus stays where it was.
class WhiteboardController : public QObject, public Whiteboard
{
    Q_OBJECT
public:
    using Timing = WhiteboardTiming;

    // Room around the board inside its window for the board's shadow and the start of its slide.
    static constexpr QMargins windowMargins{48, 30, 48, 70};

    WhiteboardController(PelloSettings &settings, FloatingWindows &windows, Timing timing = {}, bool window = true,
                         QObject *parent = nullptr);
    ~WhiteboardController() override;

    // The board on a screen: 72 % of the visible frame's width (at most 1040) by 76 % of its height (at most
    // 700), centred on it.
    [[nodiscard]] static QRectF boardFrame(const platform::ScreenInfo &screen);

    // Shows the board with a title (empty: the default one). A board already up keeps its items.
    void open(const QString &title) override;
    // Adds the parsable items of a draw request, opening the board first if needed.
    void draw(const QJsonArray &items) override;
    // Takes every item away with a short fade.
    void clear() override;
    // Slides the board away; the window leaves and the items go a moment later unless it opens again.
    void close() override;
    [[nodiscard]] bool isOpen() const override;

    [[nodiscard]] WhiteboardModel *model() const { return m_model; }
    // Null until the board first opens.
    [[nodiscard]] QQuickWindow *window() const;
    // Where the board stands on the screen (global points); null before the first open.
    [[nodiscard]] QRectF frame() const { return m_frame; }
    // Whether the window is on screen (also tracked without a window).
    [[nodiscard]] bool windowShown() const { return m_windowShown; }

Q_SIGNALS:
    void windowShownChanged();

private:
    void createWindow();
    void orderOut();
    void handFocusBack();

    PelloSettings &m_settings;
    FloatingWindows &m_windows;
    platform::WindowSystem &m_system;
    Timing m_timing;
    bool m_withWindow;
    WhiteboardModel *m_model;
    std::unique_ptr<QQuickView> m_window;
    QRectF m_frame;
    bool m_windowShown = false;
    QTimer m_orderOut;
    QTimer m_clearDone;
    // The window that had the keyboard when the board opened: it gets it back should the board take it.
    quintptr m_previousWindow = 0;
};
