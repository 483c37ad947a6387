#include "AppDelegate.h"

#include "Logging.h"
#include "panel/Fonts.h"
#include "platform/LoginItem.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

AppDelegate::Services AppDelegate::platformServices()
{
    return {platform::createScreens(), platform::createLoginItem(), platform::createPermissionService(), {}};
}

AppDelegate::AppDelegate(Services services, Options options, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_options(options)
    , m_settings(std::make_unique<PelloSettings>(m_services.loginItem.get(), std::move(m_services.settingsStore)))
{
    m_settingsPush.setSingleShot(true);
    m_settingsPush.setInterval(m_options.settingsDebounce);
}

AppDelegate::~AppDelegate() = default;

namespace {
bool isSet(const char *name)
{
    // Presence counts, an empty value included.
    return qEnvironmentVariableIsSet(name);
}
} // namespace

AppDelegate::LaunchOutcome AppDelegate::applicationDidFinishLaunching()
{
    // 1. Typefaces first: every view measures text with them.
    Fonts::registerFonts();

    // 2. Developer renders draw artwork and end the process before anything else exists.
    if (const std::optional<int> status = runDeveloperRender()) {
        m_exitCode = *status;
        return LaunchOutcome::Exit;
    }

    // 3. Conversation with its agent link, then overlay, executor and account client.
    //    Not built yet: Conversation, ScreenOverlayController, ComputerControl, AccountClient.

    // 4. Agent request handlers. Not built yet: they need the agent link.

    // 5. Panel actions.
    buildPanelActions();

    // 6. Notch window. Not built yet: NotchWindowController.

    // 7. Pointing callback. Not built yet: it needs the agent link and the overlay.

    // 8.–9. Subscriptions A and B.
    subscribePointerGone();
    subscribeSettingsPush();

    // 10. History keeping switched: save or delete the history file.
    //     Not built yet: the conversation owns the chat archive.
    m_settings->onKeepHistoryChange = [](bool) {};

    // 11.–12. Edge glow and its subscription. The glow window is not built yet; its input is.
    subscribeEdgeGlow();

    // 13. Self-test: a typed question against the agent, progress on standard output.
    if (isSet("PELLO_SELFTEST_CHAT")) {
        qCCritical(lcApp) << "self-test unavailable: this build has no agent link yet";
        m_exitCode = 1;
        return LaunchOutcome::Exit;
    }

    // 14. Push-to-talk detection. Not built yet: PushToTalkHotkey, whose Escape edge calls handleEscape().

    // 15. Preview: the notch frozen in one state. Not built yet: it needs the notch window.
    if (isSet("PELLO_PREVIEW")) {
        qCWarning(lcApp) << "preview unavailable: this build has no notch window yet";
        return LaunchOutcome::Running;
    }

    // 16. Account refresh and 17. task-result polling. Not built yet: AccountClient.

    // 18. First run shows the onboarding (not built yet); otherwise ask for the microphone.
    if (m_settings->onboardingDone() && !isSet("PELLO_ONBOARDING"))
        requestPermissions();
    else
        qCInfo(lcApp) << "onboarding not available in this build yet";

    return LaunchOutcome::Running;
}

std::optional<int> AppDelegate::runDeveloperRender()
{
    for (const char *name : {"PELLO_DMG_BACKGROUND", "PELLO_ICON", "PELLO_SNAPSHOTS"}) {
        if (isSet(name)) {
            qCCritical(lcApp) << name << "is set, but this build cannot render artwork yet";
            return 1;
        }
    }
    return std::nullopt;
}

void AppDelegate::buildPanelActions()
{
    QPointer<AppDelegate> self(this);
    m_panelActions.send = [](const QString &) {
        qCWarning(lcApp) << "a typed question needs the conversation, which this build does not have yet";
    };
    m_panelActions.clearHistory = [self] {
        if (!self)
            return;
        self->m_state.setHistory({});
        // The history file is rewritten empty by the chat archive once it exists.
    };
    m_panelActions.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    m_panelActions.preview = [](QString voice) -> QCoro::Task<> {
        // Errors of a voice preview are never shown; without an agent link there is nothing to play.
        Q_UNUSED(voice);
        co_return;
    };
}

void AppDelegate::subscribePointerGone()
{
    auto deliver = [this] {
        const bool empty = !m_state.pointer().has_value();
        if (m_pointerEmpty == empty)
            return;
        m_pointerEmpty = empty;
        if (empty)
            Q_EMIT overlayCleared();
    };
    connect(&m_state, &PelloState::pointerChanged, this, deliver);
    deliver(); // the current value counts: the overlay starts cleared
}

void AppDelegate::subscribeSettingsPush()
{
    // Restarting the timer on every change sends one update per burst, with the values current when it fires.
    connect(m_settings.get(), &PelloSettings::willChange, &m_settingsPush, qOverload<>(&QTimer::start));
    connect(&m_settingsPush, &QTimer::timeout, this, [this] {
        // The agent link's applySettings runs here once it exists.
        Q_EMIT settingsPushed();
    });
}

void AppDelegate::subscribeEdgeGlow()
{
    auto deliver = [this] {
        const bool active = m_state.phase().kind() == PelloPhase::Kind::Listening && m_settings->edgeGlow()
                            && m_state.micLive();
        if (m_glowActive == active)
            return;
        m_glowActive = active;
        Q_EMIT glowUpdated(active);
    };
    connect(&m_state, &PelloState::phaseChanged, this, deliver);
    connect(&m_state, &PelloState::micLiveChanged, this, deliver);
    connect(m_settings.get(), &PelloSettings::edgeGlowChanged, this, deliver);
    deliver();
}

AppDelegate::EscapeAction AppDelegate::handleEscape()
{
    // The whiteboard comes first once it exists.
    if (m_state.panel()) {
        m_state.setPanel(std::nullopt);
        return EscapeAction::ClosePanel;
    }
    if (m_state.notice()) {
        m_state.setNotice(std::nullopt);
        return EscapeAction::ClearNotice;
    }
    if (m_state.isBusy() || m_state.pointer()) {
        // The conversation's stop, once it exists.
        Q_EMIT stopRequested();
        return EscapeAction::Stop;
    }
    return EscapeAction::None;
}

void AppDelegate::handleArguments(const QStringList &arguments)
{
    // Only the sign-in callback uses this; the arguments are never logged, they may hold codes.
    qCInfo(lcApp) << "a second start handed over" << arguments.size() << "argument(s)";
}

void AppDelegate::requestPermissions()
{
    using Status = platform::PermissionService::Status;
    if (m_services.permissions->status(Permission::Microphone) == Status::NotDetermined)
        m_services.permissions->request(Permission::Microphone);
}
