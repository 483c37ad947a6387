#pragma once

#include "app/RequestTargets.h"
#include "platform/Screens.h"

#include <QObject>
#include <QRectF>

#include <chrono>
#include <memory>

class FloatingWindows;
class PinModel;
class QQuickView;
class QQuickWindow;

struct IntegrationPinTiming
{
    // A pin left done or failed goes this long after the call that left it so.
    std::chrono::milliseconds removeAfter{3500};
    // Once its last pin has gone (and slid out), the window leaves the screen this much later.
    std::chrono::milliseconds orderOutAfter{400};
};

// The agent's work in connected services as pins at the bottom-right of the notch screen: one row per
// service with its logo, the agent's label and a state mark. The window is display only: clicks pass
// through it and it never takes the keyboard.
class IntegrationPinController : public QObject, public IntegrationPins
{
    Q_OBJECT
public:
    using Timing = IntegrationPinTiming;

    static constexpr QSizeF panelSize{340, 300};
    // Distance of the panel from the visible frame's right and bottom edges.
    static constexpr double edgeInset = 12;

    IntegrationPinController(FloatingWindows &windows, Timing timing = {}, bool window = true,
                             QObject *parent = nullptr);
    ~IntegrationPinController() override;

    // The panel at the bottom-right corner of a screen's visible frame.
    [[nodiscard]] static QRectF panelFrame(const platform::ScreenInfo &screen);

    // Shows or updates the provider's pin; a done or failed pin goes a while later unless it works again.
    void show(const QString &provider, const QString &state, const QString &label) override;

    [[nodiscard]] PinModel *model() const { return m_model; }
    // Null until the first pin.
    [[nodiscard]] QQuickWindow *window() const;
    // Whether the panel is on screen (also tracked without a window).
    [[nodiscard]] bool windowShown() const { return m_windowShown; }

Q_SIGNALS:
    void windowShownChanged();

private:
    void createWindow();
    void setWindowShown(bool shown);
    void removeFinished(const QString &provider);

    FloatingWindows &m_windows;
    Timing m_timing;
    bool m_withWindow;
    PinModel *m_model;
    std::unique_ptr<QQuickView> m_window;
    bool m_windowShown = false;
};
