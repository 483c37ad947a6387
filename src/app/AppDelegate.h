#pragma once

#include "PelloSettings.h"
#include "PelloState.h"
#include "panel/PanelActions.h"
#include "platform/LoginItem.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// The single place that creates Pello's long-lived components and wires them together.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        std::unique_ptr<platform::Screens> screens;
        std::unique_ptr<platform::LoginItem> loginItem;
        std::unique_ptr<platform::PermissionService> permissions;
        // The settings database; the user's own when empty.
        std::unique_ptr<QSettings> settingsStore;
    };
    // The platform's real services.
    [[nodiscard]] static Services platformServices();

    struct Options
    {
        std::chrono::milliseconds settingsDebounce{400};
    };

    // What the launch sequence decided about the process.
    enum class LaunchOutcome { Running, Exit };
    // What one Escape press did.
    enum class EscapeAction { None, CloseWhiteboard, ClosePanel, ClearNotice, Stop };
    Q_ENUM(EscapeAction)

    explicit AppDelegate(Services services, Options options, QObject *parent = nullptr);
    explicit AppDelegate(Services services, QObject *parent = nullptr) : AppDelegate(std::move(services), Options{}, parent) {}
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

Q_SIGNALS:
    // Seams for components that plug in at their launch step.
    void settingsPushed();
    void overlayCleared();
    void glowUpdated(bool active);
    void stopRequested();

private:
    std::optional<int> runDeveloperRender();
    void buildPanelActions();
    void subscribePointerGone();
    void subscribeSettingsPush();
    void subscribeEdgeGlow();
    void requestPermissions();

    Services m_services;
    Options m_options;
    PelloState m_state;
    std::unique_ptr<PelloSettings> m_settings;
    PanelActions m_panelActions;
    QTimer m_settingsPush;
    std::optional<bool> m_pointerEmpty;
    std::optional<bool> m_glowActive;
    int m_exitCode = 0;
};
