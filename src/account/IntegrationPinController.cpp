#include "IntegrationPinController.h"

#include "account/PinModel.h"
#include "app/Logging.h"
#include "app/QmlModule.h"
#include "computer/ScreenSnapshot.h"
#include "notch/NotchGeometry.h"
#include "notch/OverlayWindows.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

using namespace Qt::StringLiterals;

IntegrationPinController::IntegrationPinController(platform::Screens &screens, OwnWindows &ownWindows, Timing timing,
                                                   bool window, QObject *parent)
    : QObject(parent)
    , m_screens(screens)
    , m_ownWindows(ownWindows)
    , m_timing(timing)
    , m_withWindow(window)
    , m_model(new PinModel(this))
{
}

IntegrationPinController::~IntegrationPinController() = default;

QRectF IntegrationPinController::panelFrame(const platform::ScreenInfo &screen)
{
    const QRectF visible = screen.availableFrame;
    return {QPointF(visible.right() - edgeInset - panelSize.width(),
                    visible.bottom() - edgeInset - panelSize.height()),
            panelSize};
}

QQuickWindow *IntegrationPinController::window() const
{
    return m_window.get();
}

void IntegrationPinController::createWindow()
{
    m_window = std::make_unique<QQuickView>();
    QmlModule::install(*m_window->engine());
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->setColor(Qt::transparent);
    m_window->setTitle(u"Pello Pins"_s);
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    m_window->setInitialProperties({{u"pins"_s, QVariant::fromValue(m_model)}});
    m_window->setSource(QUrl(u"qrc:/qt/qml/Pello/account/qml/PinStack.qml"_s));
    if (m_window->status() == QQuickView::Error)
        qCWarning(lcAccount) << "the pin view did not load:" << m_window->errors();
    OverlayWindows::configure(m_window.get(), OverlayWindows::pinsLevel);
    m_window->setFlag(Qt::WindowTransparentForInput);
    // Ordered out, the window gives back its graphics context and scene graph.
    m_window->setPersistentGraphics(false);
    m_window->setPersistentSceneGraph(false);
    m_ownWindows.add(m_window.get());
}

void IntegrationPinController::setWindowShown(bool shown)
{
    if (m_window) {
        if (shown) {
            OverlayWindows::orderFront(m_window.get());
            // The input shape survives unmapping, but a first show needs it set on the mapped window.
            OverlayWindows::setInputRegion(m_window.get(), QRegion());
        } else {
            m_window->hide();
        }
    }
    if (m_windowShown == shown)
        return;
    m_windowShown = shown;
    Q_EMIT windowShownChanged();
}

void IntegrationPinController::show(const QString &provider, const QString &state, const QString &label)
{
    if (m_withWindow && !m_window)
        createWindow();
    if (m_window) {
        const platform::ScreenInfo screen = NotchGeometry::preferredScreen(m_screens).value_or(
            platform::ScreenInfo{u"none"_s, QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true, 1.0, std::nullopt});
        m_window->setGeometry(panelFrame(screen).toAlignedRect());
    }
    setWindowShown(true);

    const IntegrationPin::State parsed = IntegrationPin::stateFrom(state);
    m_model->show(provider, parsed, label);
    if (parsed != IntegrationPin::State::Working) {
        // Each such call schedules its own removal; the timer dies with the controller.
        QTimer::singleShot(m_timing.removeAfter, this, [this, provider] { removeFinished(provider); });
    }
}

void IntegrationPinController::removeFinished(const QString &provider)
{
    m_model->removeFinished(provider);
    QTimer::singleShot(m_timing.orderOutAfter, this, [this] {
        if (m_model->count() == 0)
            setWindowShown(false);
    });
}
