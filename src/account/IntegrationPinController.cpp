/*
 * Shows integration status pins in a click-through floating window at the bottom right of the
 * screen. show creates the window on first use when a window is enabled, places it on the current
 * screen and passes the pin to PinModel. A pin in any state other than Working schedules
 * removeFinished after removeAfter. That call then hides the window after orderOutAfter if no pins
 * remain, and windowShown mirrors that state for bindings.
 */
#include "IntegrationPinController.h"

#include "account/PinModel.h"
#include "notch/FloatingWindows.h"
#include "platform/WindowSystem.h"

#include <QQuickView>
#include <QTimer>

using namespace Qt::StringLiterals;

IntegrationPinController::IntegrationPinController(FloatingWindows &windows, Timing timing, bool window,
                                                   QObject *parent)
    : QObject(parent)
    , m_windows(windows)
    , m_timing(timing)
    , m_withWindow(window)
    , m_model(new PinModel(this))
{
}

IntegrationPinController::~IntegrationPinController() = default;

QRectF IntegrationPinController::panelFrame(const platform::ScreenInfo &screen)
{
    const QRectF visible = screen.availableFrame;
    // The panel's bottom-right corner sits edgeInset inside the bottom-right corner of the
    // screen's available frame.
    return {QPointF(visible.right() - edgeInset - panelSize.width(), visible.bottom() - edgeInset - panelSize.height()),
            panelSize};
}

QQuickWindow *IntegrationPinController::window() const
{
    return m_window.get();
}

void IntegrationPinController::createWindow()
{
    FloatingWindows::Window window;
    window.source = QUrl(u"qrc:/qt/qml/Pello/account/qml/PinStack.qml"_s);
    window.properties = {{u"pins"_s, QVariant::fromValue(m_model)}};
    window.title = u"Pello Pins"_s;
    window.level = platform::WindowSystem::pinsLevel;
    // Display only: clicks pass through it and it never takes the keyboard.
    window.input = FloatingWindows::Input::ClickThrough;
    window.geometry = panelFrame(m_windows.screen()).toAlignedRect();
    window.keepGraphics = false;
    m_window = m_windows.create(window);
}

void IntegrationPinController::setWindowShown(bool shown)
{
    // The window is raised or hidden on every call, even when m_windowShown already matches, so a
    // repeated show brings it forward again; the signal fires only on a change.
    if (m_window) {
        if (shown)
            m_windows.orderFrontClickThrough(m_window.get());
        else
            m_window->hide();
    }
    if (m_windowShown == shown)
        return;
    m_windowShown = shown;
    Q_EMIT windowShownChanged();
}

void IntegrationPinController::show(const QString &provider, const QString &state, const QString &label)
{
    // Without m_withWindow only the model and windowShown are updated.
    if (m_withWindow && !m_window)
        createWindow();
    // The geometry is recomputed on each show, so the panel moves to wherever the screen reports
    // now.
    if (m_window)
        m_window->setGeometry(panelFrame(m_windows.screen()).toAlignedRect());
    setWindowShown(true);

    const IntegrationPin::State parsed = IntegrationPin::stateFrom(state);
    m_model->show(provider, parsed, label);
    // A Working pin gets no removal timer.
    if (parsed != IntegrationPin::State::Working) {
        // Each such call schedules its own removal; the timer dies with the controller.
        QTimer::singleShot(m_timing.removeAfter, this, [this, provider] { removeFinished(provider); });
    }
}

void IntegrationPinController::removeFinished(const QString &provider)
{
    m_model->removeFinished(provider);
    // The count is checked only after the delay, so a pin shown in the meantime keeps the window
    // visible.
    QTimer::singleShot(m_timing.orderOutAfter, this, [this] {
        if (m_model->count() == 0)
            setWindowShown(false);
    });
}
