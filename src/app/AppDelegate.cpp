/*
 * Builds and wires the application at launch. The constructor fills any platform service the
 * caller left empty. applicationDidFinishLaunching then creates the account, the conversation, the
 * panel model, the notch, the glow and the hotkey in a fixed order, or returns early for developer
 * renders, the self-test or a preview. The shared PelloState is the hub: subscriptions to its
 * signals clear the overlay, switch the edge glow and drive the self-test's output, while settings
 * changes reach the voice client through a debounce timer. Callbacks handed to other objects
 * mostly capture a QPointer, so they do nothing once the delegate is gone.
 */
#include "AppDelegate.h"

#include "account/AccountClient.h"
#include "account/IntegrationPinController.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "app/RequestTargets.h"
#include "base/Logging.h"
#include "computer/ComputerControl.h"
#include "conversation/ChatArchive.h"
#include "conversation/Conversation.h"
#include "conversation/LiveDictation.h"
#include "conversation/SystemSounds.h"
#include "guidance/EdgeGlowController.h"
#include "guidance/ScreenOverlayController.h"
#include "guidance/WhiteboardController.h"
#include "input/PushToTalkHotkey.h"
#include "input/PushToTalkSampler.h"
#include "livekit/LiveKitRoom.h"
#include "notch/FloatingWindows.h"
#include "notch/NotchPreview.h"
#include "notch/NotchWindowController.h"
#include "onboarding/OnboardingController.h"
#include "panel/Fonts.h"
#include "panel/PanelModel.h"
#include "platform/InputDevices.h"
#include "tools/DesignSnapshots.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
bool isSet(const char *name)
{
    // Presence counts, an empty value included.
    return qEnvironmentVariableIsSet(name);
}

// Sounds for headless runs.
class Silence : public SoundPlayer
{
public:
    void play(const QString &) override {}
};
} // namespace

// Text input, key state and synthetic input come from one createInputDevices call and are split
// into three fields. Room factory, history path, sounds, windows and session are not set here; the
// constructor and later steps supply or read those.
AppDelegate::Services AppDelegate::platformServices()
{
    Services services;
    services.screens = platform::createScreens();
    services.windowSystem = platform::createWindowSystem();
    services.loginItem = platform::createLoginItem();
    services.permissions = platform::createPermissionService();
    services.screenCapture = platform::createScreenCapture();
    platform::InputDevices input = platform::createInputDevices();
    services.textInput = std::move(input.text);
    services.keyState = std::move(input.keys);
    services.syntheticInput = std::move(input.synthetic);
    services.appLauncher = platform::createAppLauncher();
    return services;
}

AppDelegate::AppDelegate(Services services, Options options, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_options(options)
{
    // Only empty slots are filled, so injected services survive. Key state is not filled here;
    // createHotkey does that.
    if (!m_services.screens)
        m_services.screens = platform::createScreens();
    if (!m_services.windowSystem)
        m_services.windowSystem = platform::createWindowSystem();
    if (!m_services.loginItem)
        m_services.loginItem = platform::createLoginItem();
    if (!m_services.permissions)
        m_services.permissions = platform::createPermissionService();
    if (!m_services.screenCapture)
        m_services.screenCapture = platform::createScreenCapture();
    if (!m_services.textInput)
        m_services.textInput = platform::createTextInput();
    // This must follow the text-input default, because the synthetic input is built from
    // m_services.textInput.
    if (!m_services.syntheticInput)
        m_services.syntheticInput = platform::createSyntheticInput(m_services.textInput);
    if (!m_services.appLauncher)
        m_services.appLauncher = platform::createAppLauncher();
    if (!m_services.makeRoom)
        m_services.makeRoom = [] { return std::make_unique<lk::LiveKitRoom>(); };
    if (m_services.historyPath.isEmpty())
        m_services.historyPath = ChatArchive::defaultPath();
    // The settings store is moved out, so m_services.settingsStore is empty from here on.
    m_settings = std::make_unique<PelloSettings>(m_services.loginItem.get(), std::move(m_services.settingsStore));
    m_floating = std::make_unique<FloatingWindows>(*m_services.windowSystem, *m_services.screens);
    // Only the timers are configured here. The settings timer gets its connections in
    // subscribeSettingsPush.
    m_settingsPush.setSingleShot(true);
    m_settingsPush.setInterval(m_options.settingsDebounce);
    m_actingReset.setSingleShot(true);
    m_actingReset.setInterval(m_options.actingReset);
    // Acting ends when this one-shot expires. markActing restarts it, so the flag stays up while
    // actions keep coming.
    connect(&m_actingReset, &QTimer::timeout, this, [this] { m_state.setActing(false); });
    // The pins exist from the start, with no pin and no window yet.
    m_ownPins = std::make_unique<IntegrationPinController>(*m_floating, m_options.pins, m_services.windows);
    m_pins = m_ownPins.get();
}

Whiteboard &AppDelegate::whiteboard()
{
    // Created on first use. handleEscape reads m_whiteboard directly, so pressing Escape never
    // creates a whiteboard.
    if (!m_whiteboard) {
        m_ownWhiteboard =
            std::make_unique<WhiteboardController>(*m_settings, *m_floating, m_options.whiteboard, m_services.windows);
        m_whiteboard = m_ownWhiteboard.get();
    }
    return *m_whiteboard;
}

AppDelegate::~AppDelegate() = default;

AppDelegate::LaunchOutcome AppDelegate::applicationDidFinishLaunching()
{
    // Typefaces first: every view measures text with them.
    Fonts::registerFonts();

    // Developer renders draw artwork and end the process before anything else exists.
    if (const std::optional<int> status = runDeveloperRender()) {
        // A render returns 0 on success and 1 on failure. Nothing beyond the fonts exists at this
        // point.
        m_exitCode = *status;
        return LaunchOutcome::Exit;
    }

    // The account client, then the conversation with its agent link, the overlay and the computer executor:
    // the agent link asks the account for room credentials.
    createAccount();
    createConversation();

    // What the agent may ask of the screen and the computer.
    wireAgentRequests();

    // What the notch's panels can do, and the model they read.
    buildPanelActions();
    // The panel model receives m_panelActions, which buildPanelActions has just filled.
    m_panelModel = std::make_unique<PanelModel>(m_state, *m_settings, m_account.get(), m_panelActions);

    // The notch window.
    if (m_services.windows) {
        // Without windows there is no notch and no glow window, but the state, conversation and
        // subscriptions still exist.
        m_notch = std::make_unique<NotchWindowController>(m_state, *m_settings, *m_floating, m_panelActions,
                                                          m_panelModel.get());
        m_notch->show();
    }
    // Under Wayland, said once in the log and in the notch.
    reportSession();

    // The agent's pointing sets the pointer and moves the overlay's cursor.
    wirePointing();

    // A pointer that goes away clears the overlay; settings changes reach the agent, debounced.
    subscribePointerGone();
    subscribeSettingsPush();

    // History keeping switched: save or delete the history file.
    QPointer<AppDelegate> self(this);
    // The new value is ignored; save is called after a change in either direction.
    m_settings->onKeepHistoryChange = [self](bool) {
        if (self && self->m_conversation)
            self->m_conversation->save();
    };

    // The edge glow, which follows the phase, its setting and the live microphone.
    if (m_services.windows)
        m_glow = std::make_unique<EdgeGlowController>(m_state, *m_settings, *m_floating);
    // This runs even when m_glow is null, so glowUpdated is still emitted in windowless runs.
    subscribeEdgeGlow();

    // Self-test: a typed question against the agent, progress on standard output.
    if (isSet("PELLO_SELFTEST_CHAT")) {
        // The self-test returns before the hotkey, account refresh, result polling and permissions
        // are set up. An empty variable still runs it, with an empty question.
        selfTest(qEnvironmentVariable("PELLO_SELFTEST_CHAT"));
        return LaunchOutcome::Running;
    }

    // Push-to-talk detection.
    createHotkey();

    // Preview: the notch frozen in one state.
    if (isSet("PELLO_PREVIEW")) {
        // The preview keeps the hotkey but skips account refresh, result polling and onboarding.
        m_preview = std::make_unique<NotchPreview>(m_state, qEnvironmentVariable("PELLO_PREVIEW"));
        return LaunchOutcome::Running;
    }

    // Account refresh (a failure only leaves the account unknown) and task-result polling.
    refreshAccount();
    startResultsPolling();

    // After the first run, ask for the microphone and the other permissions; the first run (or
    // PELLO_ONBOARDING) shows the onboarding instead.
    if (m_settings->onboardingDone() && !isSet("PELLO_ONBOARDING"))
        m_conversation->requestPermissions();
    else
        showOnboarding();

    return LaunchOutcome::Running;
}

std::optional<int> AppDelegate::runDeveloperRender()
{
    // The variables are checked in this order and the first one set wins. Its value is passed to
    // the renderer.
    if (isSet("PELLO_DMG_BACKGROUND"))
        return DesignSnapshots::renderDMGBackground(qEnvironmentVariable("PELLO_DMG_BACKGROUND")) ? 0 : 1;
    if (isSet("PELLO_ICON"))
        return DesignSnapshots::renderIcon(qEnvironmentVariable("PELLO_ICON")) ? 0 : 1;
    if (isSet("PELLO_SNAPSHOTS"))
        return DesignSnapshots::render(qEnvironmentVariable("PELLO_SNAPSHOTS")) ? 0 : 1;
    return std::nullopt;
}

void AppDelegate::createConversation()
{
    // The screen capture is moved into the snapshot, and later the synthetic input and app
    // launcher into ComputerControl, so those service fields are empty afterwards.
    m_snapshot =
        std::make_unique<ScreenSnapshot>(*m_services.screens, *m_services.permissions,
                                         m_services.windowSystem->ownWindows(), std::move(m_services.screenCapture));
    m_screenshots = std::make_unique<SnapshotScreenshots>(*m_snapshot, *m_services.permissions);
    // m_services.sounds only chooses between real system sounds and the silent player.
    if (m_services.sounds)
        m_sounds = std::make_unique<SystemSounds>();
    else
        m_sounds = std::make_unique<Silence>();
    m_dictation = std::make_unique<LiveDictation>(m_services.textInput, *QGuiApplication::clipboard());
    m_overlay = std::make_unique<ScreenOverlayController>(*m_settings, *m_floating, m_screenshots.get(),
                                                          ScreenOverlayController::Timing{}, m_services.windows);
    m_computer = std::make_unique<ComputerControl>(*m_overlay, std::move(m_services.syntheticInput),
                                                   std::move(m_services.appLauncher), *m_services.permissions);
    auto voice = std::make_unique<VoiceClient>(m_state, *m_settings, m_services.makeRoom());
    voice->setScreenshots(m_screenshots.get());
    // m_account comes from createAccount; with the calls swapped this pointer would be null.
    voice->setAccount(m_account.get());
    m_conversation =
        std::make_unique<Conversation>(m_state, *m_settings, std::move(voice), *m_services.permissions, *m_sounds,
                                       *m_dictation, m_services.historyPath, Conversation::Timing{});
    m_conversation->setOverlay(m_overlay.get());
    m_conversation->setComputer(m_computer.get());
}

void AppDelegate::buildPanelActions()
{
    QPointer<AppDelegate> self(this);
    // Every panel action that reaches the delegate checks the QPointer first, so a panel outliving
    // the delegate does nothing.
    m_panelActions.send = [self](const QString &text) {
        if (self)
            self->m_conversation->ask(text);
    };
    m_panelActions.clearHistory = [self] {
        if (!self)
            return;
        self->m_state.setHistory({});
        // Written even with keeping off, so the file holds an empty list.
        ChatArchive::save({}, true, self->m_services.historyPath);
    };
    m_panelActions.quit = [] {
        // Queued, so quitting happens from the event loop after the panel's own handler has
        // returned.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    // The voice name is taken by value, so the coroutine frame keeps its own copy across the
    // suspension.
    m_panelActions.preview = [self](QString voice) -> QCoro::Task<> {
        if (!self)
            co_return;
        try {
            co_await self->m_conversation->voice().preview(voice);
        } catch (const std::exception &error) {
            qCDebug(lcApp) << "voice preview:" << describeError(error);
        }
    };
    // Whether the browser opened is discarded.
    m_panelActions.openUrl = [](const QUrl &url) { openInBrowser(url); };
    m_panelActions.permissionGranted = [self](Permission permission) {
        // Once the delegate is gone, a permission reads as not granted and its settings as not
        // openable.
        return self && self->m_services.permissions->isGranted(permission);
    };
    m_panelActions.canOpenPermissionSettings = [self](Permission permission) {
        return self && self->m_services.permissions->canOpenSystemSettings(permission);
    };
    m_panelActions.openPermissionSettings = [self](Permission permission) {
        if (self)
            self->m_services.permissions->openSystemSettings(permission);
    };
}

void AppDelegate::reportSession()
{
    // An injected session overrides detection. Outside Wayland nothing is reported.
    const platform::Session session = m_services.session.value_or(platform::Session::current());
    if (!session.wayland)
        return;
    if (session.xDisplay) {
        qCWarning(lcApp) << "Wayland session: running through XWayland; push-to-talk, dictation, typing,"
                            " screenshots and computer actions reach only X11 windows, not native Wayland windows";
        showNotice(u"Wayland"_s,
                   tr("Pello läuft über XWayland: Sprechen mit Strg+Alt, Diktieren, Tippen und Bildschirmfotos "
                      "erreichen nur X11-Programme, keine Wayland-Fenster."),
                   m_options.sessionNoticeDuration);
    } else {
        qCWarning(lcApp) << "Wayland session without XWayland: push-to-talk, dictation, typing, screenshots and"
                            " computer actions do not work";
        showNotice(u"Wayland"_s,
                   tr("Ohne XWayland funktionieren Sprechen mit Strg+Alt, Diktieren, Tippen und Bildschirmfotos "
                      "nicht."),
                   m_options.sessionNoticeDuration);
    }
}

void AppDelegate::subscribePointerGone()
{
    // Only a change in whether a pointer exists matters. A pointer moving to a new spot, or a
    // second empty value, does nothing, and only the change to empty clears.
    auto deliver = [this] {
        const bool empty = !m_state.pointer().has_value();
        if (m_pointerEmpty == empty)
            return;
        m_pointerEmpty = empty;
        if (empty) {
            if (m_overlay)
                m_overlay->clear();
            // Emitted even when there is no overlay, so listeners hear about the clear either way.
            Q_EMIT overlayCleared();
        }
    };
    connect(&m_state, &PelloState::pointerChanged, this, deliver);
    deliver(); // the current value counts: the overlay starts cleared
}

void AppDelegate::subscribeSettingsPush()
{
    // Restarting the timer on every change sends one update per burst, with the values current when it fires.
    connect(m_settings.get(), &PelloSettings::willChange, &m_settingsPush, qOverload<>(&QTimer::start));
    connect(&m_settingsPush, &QTimer::timeout, this, [this] {
        // The signal goes out before the voice client rereads the settings.
        Q_EMIT settingsPushed();
        if (m_conversation)
            m_conversation->voice().applySettings();
    });
}

void AppDelegate::subscribeEdgeGlow()
{
    auto deliver = [this] {
        // All three must hold. For example, Listening with the setting on but the microphone not
        // yet live gives false, and the glow turns on only when micLiveChanged arrives.
        const bool active =
            m_state.phase().kind() == PelloPhase::Kind::Listening && m_settings->edgeGlow() && m_state.micLive();
        // Like the pointer subscription, only changes are passed on, so the three signals firing
        // together update the glow once.
        if (m_glowActive == active)
            return;
        m_glowActive = active;
        if (m_glow)
            m_glow->update(active);
        Q_EMIT glowUpdated(active);
    };
    connect(&m_state, &PelloState::phaseChanged, this, deliver);
    connect(&m_state, &PelloState::micLiveChanged, this, deliver);
    connect(m_settings.get(), &PelloSettings::edgeGlowChanged, this, deliver);
    deliver();
}

void AppDelegate::createHotkey()
{
    // An injected key state is taken once and the service slot is left empty.
    std::unique_ptr<platform::KeyState> keys = std::move(m_services.keyState);
    if (!keys)
        keys = platform::createKeyState();
    m_hotkey = std::make_unique<PushToTalkSampler>(std::move(keys));
    PushToTalkHotkey &hotkey = m_hotkey->hotkey();
    // The raw conversation pointer is captured, so these callbacks depend on the conversation
    // still existing when keys arrive.
    Conversation *conversation = m_conversation.get();
    using Mode = PushToTalkHotkey::Mode;
    hotkey.onPress = [conversation](Mode mode) {
        // Any mode other than Pello counts as dictation.
        if (mode == Mode::Pello)
            conversation->begin();
        else
            conversation->beginDictation();
    };
    hotkey.onRelease = [conversation](Mode mode) {
        if (mode == Mode::Pello)
            conversation->end();
        else
            conversation->endDictation();
    };
    // Abort does not depend on the mode.
    hotkey.onAbort = [conversation](Mode) { conversation->abort(); };
    hotkey.onControlDown = [conversation] { conversation->voice().prepare(); };
    QPointer<AppDelegate> self(this);
    hotkey.onEscape = [self] {
        if (self)
            self->handleEscape();
    };
}

AppDelegate::EscapeAction AppDelegate::handleEscape()
{
    // Each press closes one layer, in this order: whiteboard, panel, notice, then a running turn.
    // With a whiteboard and a panel open, the first Escape closes the whiteboard and the second
    // the panel.
    if (m_whiteboard && m_whiteboard->isOpen()) {
        m_whiteboard->close();
        return EscapeAction::CloseWhiteboard;
    }
    if (m_state.panel()) {
        m_state.setPanel(std::nullopt);
        return EscapeAction::ClosePanel;
    }
    if (m_state.notice()) {
        m_state.setNotice(std::nullopt);
        return EscapeAction::ClearNotice;
    }
    if (m_state.isBusy() || m_state.pointer() || (m_conversation && m_conversation->isTyping())) {
        m_conversation->stop();
        return EscapeAction::Stop;
    }
    return EscapeAction::None;
}

// Only arguments parsing to a URL with the sign-in scheme go to the account. Other arguments, or
// any at all when there is no account, are ignored.
void AppDelegate::handleArguments(const QStringList &arguments)
{
    // Only the sign-in callback uses this; the arguments are never logged, they may hold tokens.
    qCInfo(lcApp) << "a second start handed over" << arguments.size() << "argument(s)";
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        if (url.scheme() == QLatin1StringView(WebAuthSession::scheme) && m_account && !m_account->handleCallback(url))
            qCInfo(lcApp) << "a sign-in callback arrived while no sign-in was waiting";
    }
}

// ---- self-test ---------------------------------------------------------------------------------

namespace {
void printLine(const QString &line)
{
    // Flushing after each line makes progress visible at once when standard output is piped.
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QCoro::Task<> finishSelfTest(QPointer<AppDelegate> delegate)
{
    if (!delegate || !delegate->conversation())
        co_return;
    VoiceClient &voice = delegate->conversation()->voice();
    // The idle timer is stopped before the room disconnects.
    voice.stopIdleTimer();
    co_await voice.room().disconnect();
    // The delegate may have gone while the room was disconnecting, so it is checked again before
    // the state is touched.
    if (!delegate)
        co_return;
    delegate->state().setConnection(PelloConnection::Kind::Offline);
    QCoreApplication::exit(0);
}
} // namespace

void AppDelegate::selfTest(const QString &question)
{
    // The start time and the last reply are shared pointers because several signal handlers read
    // and write them.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto lastReply = std::make_shared<QString>();
    connect(&m_state, &PelloState::replyChanged, this, [this, started, lastReply] {
        const QString reply = m_state.reply();
        // A message is printed on each change from an empty reply to a non-empty one, so a reply
        // cleared and refilled is reported again. For example, text appearing 1234 ms after the
        // start prints "first text after 1.23s".
        if (!reply.isEmpty() && lastReply->isEmpty())
            printLine(u"first text after %1s"_s.arg(double(started->elapsed()) / 1000.0, 0, 'f', 2));
        *lastReply = reply;
    });
    printLine(u"connection: "_s + m_state.connection().description());
    connect(&m_state, &PelloState::connectionChanged, this,
            [this] { printLine(u"connection: "_s + m_state.connection().description()); });
    printLine(u"phase: "_s + m_state.phase().description());
    connect(&m_state, &PelloState::phaseChanged, this,
            [this] { printLine(u"phase: "_s + m_state.phase().description()); });
    // The usage report comes at the end of the answer; the first change ends the test.
    auto reported = std::make_shared<bool>(false);
    connect(&m_state, &PelloState::usageChanged, this, [this, lastReply, reported] {
        // exchange returns the old flag, so only the first usage change gets past this line.
        if (std::exchange(*reported, true))
            return;
        const PelloUsage usage = m_state.usage();
        // Cost has four decimals and seconds none: 0.01234 dollars and 12.6 seconds print as
        // "0.0123" and "13".
        printLine(u"usage: cost $%1, session %2s, tts %3 chars"_s.arg(usage.costUsd, 0, 'f', 4)
                      .arg(usage.sessionSeconds, 0, 'f', 0)
                      .arg(usage.ttsCharacters));
        printLine(u"reply: "_s + *lastReply);
        QStringList turns;
        for (const ChatTurn &turn : m_state.history())
            turns.append(u"\"%1 -> %2\""_s.arg(turn.question, turn.answer));
        printLine(u"history: ["_s + turns.join(u", "_s) + u"]"_s);
        finishSelfTest(this);
    });
    m_conversation->ask(question);
    // This timer is not stopped by a finished test. If it fires first, the process exits with
    // status 1 and prints the reply so far.
    QTimer::singleShot(m_options.selfTestTimeout, this, [lastReply] {
        printLine(u"timeout; reply so far: "_s + *lastReply);
        QCoreApplication::exit(1);
    });
}
