#pragma once

#include "OnboardingModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <chrono>
#include <functional>
#include <memory>

class AccountClient;
class FloatingWindows;
class PelloSettings;
class QQuickView;
class QVariantAnimation;
class VoiceClient;

// How long the onboarding window fades and how often it reads grants again.
struct OnboardingTiming
{
    std::chrono::milliseconds fadeIn{350};
    std::chrono::milliseconds fadeOut{250};
    std::chrono::milliseconds refresh = OnboardingModel::defaultRefreshInterval;
};

// The first-run window: a borderless, movable card above the centre of the notch's screen that takes the
// keyboard (it has fields). It ends through "Überspringen" or the end of the agent's tour, fades out, gives
// the keyboard back and then calls `finished` once.
class OnboardingController : public QObject
{
    Q_OBJECT
public:
    using Timing = OnboardingTiming;
    // What the window is shown with besides the model.
    struct Services
    {
        PelloSettings &settings;
        AccountClient *account = nullptr;
        // The agent link, for the tour; none: the tour fails as without an agent.
        VoiceClient *voice = nullptr;
        platform::PermissionService &permissions;
        // Where the window is made, placed and given the keyboard.
        FloatingWindows &windows;
        // Whether a developer session stands in for an account; by default: dev-session.json loads.
        OnboardingModel::SessionCheck developerSession;
    };

    static constexpr QSizeF contentSize{820, 560};
    // Room around the card for its shadow; the pointer passes through there.
    static constexpr double shadowMargin = 56;
    // Floating: above ordinary windows, below the notch, the overlay and the glow.
    static constexpr int windowLevel = 3;

    OnboardingController(Services services, std::function<void()> finished, Timing timing = {},
                         QObject *parent = nullptr);
    ~OnboardingController() override;

    // Builds the window and fades it in, taking the keyboard.
    void show();

    [[nodiscard]] OnboardingModel *model() const { return m_model; }
    // The window while it exists (hidden during the tour).
    [[nodiscard]] QQuickView *window() const { return m_window.get(); }
    // The card's rectangle in global coordinates: 820 × 560, centred horizontally on the visible area of the
    // notch's screen and 30 above its centre.
    [[nodiscard]] static QRectF contentRect(const QRect &visibleFrame);

private:
    void startTour();
    void close();
    void handFocusBack();
    static QCoro::Task<> runTour(QPointer<OnboardingController> self, QPointer<VoiceClient> voice);

    Services m_services;
    std::function<void()> m_finished;
    Timing m_timing;
    OnboardingModel *m_model;
    std::unique_ptr<QQuickView> m_window;
    QVariantAnimation *m_fade = nullptr;
    quintptr m_previousWindow = 0;
    bool m_closing = false;
};
