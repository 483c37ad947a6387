/*
 * Shows the onboarding card in its own floating window, fades it in and out, and hands keyboard
 * focus back to the window that was active before it appeared. The model holds weak callbacks into
 * the controller. Starting the tour hides the card and runs the voice tour as a coroutine.
 * Finishing, or the tour ending, calls close, which fades the window out, releases it and then
 * calls the finished callback. m_closing makes close run once and keeps a tour from starting
 * afterwards.
 */
#include "OnboardingController.h"

#include "agent/DevSession.h"
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/QmlModule.h"
#include "base/Logging.h"
#include "notch/FloatingWindows.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QQuickView>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {
// The loaded session is discarded. Any exception from loading counts as no usable developer
// session.
bool developerSessionLoads()
{
    try {
        (void)DevSession::load(DevSession::path());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The window of the card: transparent around it, so the card's rounded corners and shadow show.
std::unique_ptr<QQuickView> makeWindow(FloatingWindows &windows, const QRectF &content, OnboardingModel *model,
                                       PelloSettings &settings)
{
    const double margin = OnboardingController::shadowMargin;
    FloatingWindows::Window window;
    window.source = QUrl(u"qrc:/qt/qml/Pello/onboarding/qml/OnboardingView.qml"_s);
    window.properties = {{u"model"_s, QVariant::fromValue(model)},
                         {u"settings"_s, QVariant::fromValue(&settings)},
                         {u"margin"_s, margin}};
    window.title = QCoreApplication::translate("Onboarding", "Willkommen bei Pello");
    window.level = OnboardingController::windowLevel;
    window.input = FloatingWindows::Input::Focusable;
    // The window extends by the margin on every side. For example, content (100, 100, 400, 300)
    // with margin 20 becomes (80, 80, 440, 340).
    window.geometry = content.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    return windows.create(window);
}
} // namespace

OnboardingController::OnboardingController(Services services, std::function<void()> finished, Timing timing,
                                           QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_finished(std::move(finished))
    , m_timing(timing)
{
    // The default check is used only when the services supply none.
    if (!m_services.developerSession)
        m_services.developerSession = developerSessionLoads;
    m_model = new OnboardingModel(m_services.account, m_services.permissions, m_services.developerSession, this);
    m_model->setRefreshInterval(m_timing.refresh);
    // The view's actions hold the controller weakly: after it has gone they do nothing.
    QPointer<OnboardingController> self(this);
    m_model->onStartTour = [self] {
        if (self)
            self->startTour();
    };
    m_model->onFinish = [self] {
        if (self)
            self->close();
    };
}

// Destroying the controller while the card is still shown returns focus as a close would.
OnboardingController::~OnboardingController()
{
    if (m_window && m_window->isVisible())
        handFocusBack();
}

// Centred horizontally and raised 30 above the centre. For example, a frame of (0, 0, 1920, 1080)
// and content of 600 × 400 give (660, 310, 600, 400).
QRectF OnboardingController::contentRect(const QRect &visibleFrame)
{
    const QRectF frame(visibleFrame);
    const QPointF centre = frame.center();
    return {centre.x() - contentSize.width() / 2, centre.y() - contentSize.height() / 2 - 30, contentSize.width(),
            contentSize.height()};
}

void OnboardingController::show()
{
    // A second call does nothing while a window exists.
    if (m_window)
        return;
    FloatingWindows &windows = m_services.windows;
    platform::WindowSystem &system = windows.system();
    const QRectF content = contentRect(windows.screen().availableFrame);
    m_window = makeWindow(windows, content, m_model, m_services.settings);

    // The active window is read before our window is activated, so it still names what the user
    // was using.
    const quintptr active = system.activeWindow();
    if (active && !system.ownWindows().nativeIds().contains(active))
        m_previousWindow = active;

    // The window is made transparent before it is ordered front, so it does not appear at full
    // opacity before the fade starts.
    m_window->setOpacity(0);
    system.orderFront(m_window.get());
    // Only the card takes the pointer; its shadow lets clicks through to what lies beneath.
    const double margin = shadowMargin;
    // The card starts at (margin, margin) in window coordinates.
    system.setInputRegion(m_window.get(), QRegion(QRectF(QPointF(margin, margin), contentSize).toAlignedRect()));
    m_window->requestActivate();
    m_model->setActive(true);

    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_window)
            m_window->setOpacity(value.toDouble());
    });
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(int(m_timing.fadeIn.count()));
    m_fade->start();
}

void OnboardingController::handFocusBack()
{
    // Focus is returned only while our window holds it, so a window the user activated meanwhile
    // keeps it.
    if (m_previousWindow && m_window && m_window->isActive())
        m_services.windows.system().activate(m_previousWindow);
}

void OnboardingController::startTour()
{
    // A tour is ignored while one is running or the card is closing.
    if (m_model->tourRunning() || m_closing)
        return;
    m_model->setTourRunning(true);
    // The window is null when show() never ran; the tour still starts.
    if (m_window) {
        handFocusBack();
        m_model->setActive(false);
        m_fade->stop();
        m_window->hide();
    }
    runTour(this, m_services.voice);
}

// Both are weak pointers because either may be gone after the await. A missing voice client fails
// like any other error, and the error text goes to the model. The card closes afterwards whether
// the tour succeeded or not.
QCoro::Task<> OnboardingController::runTour(QPointer<OnboardingController> self, QPointer<VoiceClient> voice)
{
    QString error;
    try {
        if (!voice)
            throw PelloError(PelloError::Kind::NoAgent);
        co_await voice->startTour();
    } catch (const std::exception &failure) {
        error = describeError(failure);
        qCInfo(lcOnboarding).noquote() << "the tour failed:" << errorDetail(failure);
    }
    if (!self)
        co_return;
    if (!error.isEmpty())
        self->m_model->setTourError(error);
    self->m_model->setTourRunning(false);
    self->close();
}

void OnboardingController::close()
{
    if (m_closing)
        return;
    m_closing = true;
    // If the card was never shown, it finishes at once without a fade.
    if (!m_window) {
        if (m_finished)
            m_finished();
        return;
    }
    handFocusBack();
    m_model->setActive(false);
    m_fade->stop();
    // The fade-out starts from the current opacity, so closing mid fade-in does not jump.
    m_fade->setStartValue(m_window->opacity());
    m_fade->setEndValue(0.0);
    m_fade->setDuration(int(m_timing.fadeOut.count()));
    QPointer<OnboardingController> self(this);
    connect(
        m_fade, &QVariantAnimation::finished, this,
        [self] {
            if (!self)
                return;
            // Released on the next turn of the event loop: this may run inside one of the window's own signals.
            if (self->m_window) {
                self->m_window->hide();
                // The window is removed from our own windows, so it no longer counts when the
                // active window is checked.
                self->m_services.windows.system().ownWindows().remove(self->m_window.get());
                self->m_window.release()->deleteLater();
            }
            if (self->m_finished)
                self->m_finished();
        },
        Qt::SingleShotConnection);
    m_fade->start();
}
