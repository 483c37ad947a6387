#pragma once

#include "PelloSettings.h"
#include "PelloState.h"
#include "account/IntegrationPinController.h"
#include "account/TokenStore.h"
#include "agent/SnapshotScreenshots.h"
#include "computer/ScreenSnapshot.h"
#include "guidance/WhiteboardController.h"
#include "livekit/Room.h"
#include "panel/PanelActions.h"
#include "platform/AppLauncher.h"
#include "platform/KeyState.h"
#include "platform/LoginItem.h"
#include "platform/PermissionService.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/Session.h"
#include "platform/SyntheticInput.h"
#include "platform/TextInput.h"
#include "platform/WindowSystem.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountClient;
class PanelModel;
class ComputerControl;
class WebAuthSession;
class Conversation;
class IntegrationPins;
class ScreenOverlayController;
class TaskResults;
class Whiteboard;
class DictationOutput;
class EdgeGlowController;
class FloatingWindows;
class NotchPreview;
class NotchWindowController;
class OnboardingController;
class PushToTalkSampler;
class SoundPlayer;

// The single place that creates Pello's long-lived components and wires them together.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // The system services and factories the components are built from. Anything left empty is taken
    // from the platform (tests pass their own).
    struct Services
    {
        std::unique_ptr<platform::Screens> screens;
        // Stacking, input shapes and focus of the floating windows, and the registry of them.
        std::unique_ptr<platform::WindowSystem> windowSystem;
        std::unique_ptr<platform::LoginItem> loginItem;
        std::unique_ptr<platform::PermissionService> permissions;
        // The settings database; the user's own when empty.
        std::unique_ptr<QSettings> settingsStore;
        std::unique_ptr<platform::ScreenCapture> screenCapture;
        // Typing for dictations; the computer executor's synthetic input types through it too.
        std::shared_ptr<platform::TextInput> textInput;
        std::unique_ptr<platform::KeyState> keyState;
        // The computer executor's mouse, keyboard and application launcher.
        std::unique_ptr<platform::SyntheticInput> syntheticInput;
        std::unique_ptr<platform::AppLauncher> appLauncher;
        // The agent's room; LiveKit's client library when empty.
        std::function<std::unique_ptr<lk::Room>()> makeRoom;
        // Where the session token lives; the system keyring when empty.
        std::unique_ptr<TokenStore> tokens;
        // chat.json in Pello's data folder when empty.
        QString historyPath;
        // The notch and glow windows; off for headless tests.
        bool windows = true;
        // Start and stop sounds; off for headless tests.
        bool sounds = true;
        // The desktop session; read from the environment at launch when empty.
        std::optional<platform::Session> session;
    };
    // The platform's real services.
    [[nodiscard]] static Services platformServices();

    struct Options
    {
        std::chrono::milliseconds settingsDebounce{400};
        std::chrono::milliseconds selfTestTimeout{45'000};
        // The acting flag outlives the agent's last action by this much.
        std::chrono::milliseconds actingReset{3000};
        std::chrono::milliseconds notifyDuration{7000};
        std::chrono::milliseconds resultNoticeDuration{12'000};
        // The notice that a Wayland session leaves Pello half blind.
        std::chrono::milliseconds sessionNoticeDuration{12'000};
        std::chrono::milliseconds firstResultsPoll{8000};
        std::chrono::milliseconds resultsInterval{300'000};
        // A browser sign-in that has not come back by then counts as cancelled.
        std::chrono::milliseconds webSignInTimeout{std::chrono::minutes(5)};
        WhiteboardTiming whiteboard;
        IntegrationPinTiming pins;
    };

    // What the launch sequence decided about the process.
    enum class LaunchOutcome { Running, Exit };
    // What one Escape press did.
    enum class EscapeAction { None, CloseWhiteboard, ClosePanel, ClearNotice, Stop };
    Q_ENUM(EscapeAction)

    explicit AppDelegate(Services services, Options options, QObject *parent = nullptr);
    explicit AppDelegate(Services services, QObject *parent = nullptr)
        : AppDelegate(std::move(services), Options{}, parent)
    {
    }
    ~AppDelegate() override;

    // Runs the launch sequence in its fixed order. On Exit, `exitCode` holds the process status.
    LaunchOutcome applicationDidFinishLaunching();
    [[nodiscard]] int exitCode() const { return m_exitCode; }

    // Escape while no push-to-talk press is active: the first matching case wins.
    EscapeAction handleEscape();

    // A later start of `pello` handed over its arguments.
    void handleArguments(const QStringList &arguments);

    [[nodiscard]] PelloState &state() { return m_state; }
    [[nodiscard]] PelloSettings &settings() { return *m_settings; }
    [[nodiscard]] PanelActions &panelActions() { return m_panelActions; }
    [[nodiscard]] platform::Screens &screens() { return *m_services.screens; }
    [[nodiscard]] Conversation *conversation() { return m_conversation.get(); }
    [[nodiscard]] PushToTalkSampler *hotkey() { return m_hotkey.get(); }
    [[nodiscard]] ScreenOverlayController *overlay() { return m_overlay.get(); }
    [[nodiscard]] ComputerControl *computer() { return m_computer.get(); }
    [[nodiscard]] AccountClient *account() { return m_account.get(); }
    // The first-run window's controller while it is shown.
    [[nodiscard]] OnboardingController *onboarding() { return m_onboarding.get(); }

    // The whiteboard, made on first use (unless one was plugged in).
    [[nodiscard]] Whiteboard &whiteboard();
    // The whiteboard this delegate made; null until first used or when one was plugged in.
    [[nodiscard]] WhiteboardController *whiteboardController() { return m_ownWhiteboard.get(); }
    [[nodiscard]] IntegrationPinController *pinController() { return m_ownPins.get(); }

    // The agent's user-interface requests ("pello.ui." + name): the reply object.
    QJsonObject handleUI(const QString &name, const QJsonObject &arguments);
    // The agent is busy on screen: `acting` until a while after the last call.
    void markActing();
    // Shows a notice that goes after `duration` unless a notice with another text replaced it.
    void showNotice(const QString &title, const QString &text, std::chrono::milliseconds duration);
    // Task results: a first poll soon after launch, then at every interval.
    void startResultsPolling();

    // Plug-ins for request targets built elsewhere; without them their requests show nothing.
    void setWhiteboard(Whiteboard *whiteboard) { m_whiteboard = whiteboard; }
    void setPins(IntegrationPins *pins) { m_pins = pins; }
    void setTaskResults(TaskResults *results) { m_taskResults = results; }

Q_SIGNALS:
    // Seams for components that plug in at their launch step.
    void settingsPushed();
    void overlayCleared();
    void glowUpdated(bool active);

private:
    std::optional<int> runDeveloperRender();
    void createAccount();
    // The user's default browser: the sign-in pages and the upgrade page open there. False when it could not.
    static bool openInBrowser(const QUrl &url);
    void refreshAccount();
    void createConversation();
    void wireAgentRequests();
    void wirePointing();
    void buildPanelActions();
    void reportSession();
    void subscribePointerGone();
    void subscribeSettingsPush();
    void subscribeEdgeGlow();
    void createHotkey();
    void selfTest(const QString &question);
    void showOnboarding();

    Services m_services;
    Options m_options;
    PelloState m_state;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<FloatingWindows> m_floating;
    std::unique_ptr<ScreenSnapshot> m_snapshot;
    std::unique_ptr<SnapshotScreenshots> m_screenshots;
    std::unique_ptr<SoundPlayer> m_sounds;
    std::unique_ptr<DictationOutput> m_dictation;
    std::unique_ptr<ScreenOverlayController> m_overlay;
    std::unique_ptr<ComputerControl> m_computer;
    std::unique_ptr<Conversation> m_conversation;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<WebAuthSession> m_webAuth;
    std::unique_ptr<AccountClient> m_account;
    std::unique_ptr<PanelModel> m_panelModel;
    std::unique_ptr<TaskResults> m_accountResults;
    Whiteboard *m_whiteboard = nullptr;
    IntegrationPins *m_pins = nullptr;
    TaskResults *m_taskResults = nullptr;
    QTimer m_actingReset;
    QTimer m_resultsTimer;
    PanelActions m_panelActions;
    std::unique_ptr<NotchWindowController> m_notch;
    std::unique_ptr<EdgeGlowController> m_glow;
    std::unique_ptr<PushToTalkSampler> m_hotkey;
    std::unique_ptr<NotchPreview> m_preview;
    std::unique_ptr<OnboardingController> m_onboarding;

    std::unique_ptr<WhiteboardController> m_ownWhiteboard;
    std::unique_ptr<IntegrationPinController> m_ownPins;
    QTimer m_settingsPush;
    std::optional<bool> m_pointerEmpty;
    std::optional<bool> m_glowActive;
    int m_exitCode = 0;
};
