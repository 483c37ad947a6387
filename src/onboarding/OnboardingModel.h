#pragma once

#include "app/SettingsTypes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class AccountClient;

namespace platform {
class PermissionService;
}

// What the first-run window shows: the step, the tour's progress and the decisions the view binds to
// (which buttons show and may be pressed, the step dots, the permission lines). Steps only move forward.
class OnboardingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the onboarding controller")
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QVariantList dots READ dots NOTIFY stepChanged)
    Q_PROPERTY(bool tourRunning READ tourRunning NOTIFY tourRunningChanged)
    Q_PROPERTY(QString tourError READ tourError NOTIFY tourErrorChanged)
    Q_PROPERTY(QString tourButtonTitle READ tourButtonTitle NOTIFY tourRunningChanged)
    Q_PROPERTY(AccountClient *account READ account CONSTANT)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    Q_PROPERTY(bool developerSession READ developerSession NOTIFY accountChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY accountChanged)
    Q_PROPERTY(bool showsDeveloperLink READ showsDeveloperLink NOTIFY accountChanged)
    Q_PROPERTY(QVariantList permissions READ permissions NOTIFY permissionsChanged)

public:
    enum class Step { Hello, Account, Permissions, Keys, Tour };
    Q_ENUM(Step)
    static constexpr Step allSteps[] = {Step::Hello, Step::Account, Step::Permissions, Step::Keys, Step::Tour};
    static constexpr std::chrono::milliseconds defaultRefreshInterval{1000};

    // Whether room credentials for development can be read (a developer session stands in for an account).
    using SessionCheck = std::function<bool()>;

    OnboardingModel(AccountClient *account, platform::PermissionService &permissions, SessionCheck developerSession,
                    QObject *parent = nullptr);

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] int stepIndex() const { return int(m_step); }
    [[nodiscard]] static int stepCount() { return int(std::size(allSteps)); }
    // "hello", "account", "permissions", "keys", "tour".
    [[nodiscard]] static QString stepName(Step step);
    // Per dot: `wide` (the current step), `blue`, and `alpha`, the white's opacity of the others (earlier
    // steps brighter than later ones).
    [[nodiscard]] QVariantList dots() const;

    [[nodiscard]] bool tourRunning() const { return m_tourRunning; }
    void setTourRunning(bool running);
    // Empty while the tour has not failed.
    [[nodiscard]] QString tourError() const { return m_tourError; }
    void setTourError(const QString &error);
    [[nodiscard]] QString tourButtonTitle() const;

    [[nodiscard]] AccountClient *account() const;
    [[nodiscard]] bool signedIn() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] bool developerSession() const { return m_developerSession; }
    // The account step may be passed with an account or a developer session; the others always.
    [[nodiscard]] bool canContinue() const { return signedIn() || m_developerSession; }
    [[nodiscard]] bool showsDeveloperLink() const { return !signedIn() && m_developerSession; }

    // One entry per permission in case order: `permission` (its raw value), `title`, `detail`, `granted`, and
    // `requestable`: not granted, and the system can still ask or has a settings page for it ("Erlauben").
    // Where nothing here can grant it, the detail says why instead of what it is for.
    [[nodiscard]] QVariantList permissions() const;
    [[nodiscard]] bool isGranted(Permission permission) const;
    [[nodiscard]] static QString title(Permission permission);
    // What the permission is for.
    [[nodiscard]] static QString purpose(Permission permission);
    // Why it is missing where the desktop offers no way to grant it.
    [[nodiscard]] static QString whyMissing(Permission permission);

    // How often the shown step's outside facts (grants, the developer session) are read again.
    void setRefreshInterval(std::chrono::milliseconds interval) { m_refresh.setInterval(interval); }
    // While the window is hidden nothing is read.
    void setActive(bool active);

    // The two actions the view reaches besides `next`; the controller sets them.
    std::function<void()> onStartTour;
    std::function<void()> onFinish;

    // The next step. Nothing on the last step, nor on the account step while it cannot be passed.
    Q_INVOKABLE void next();
    Q_INVOKABLE void startTour();
    Q_INVOKABLE void finish();
    // The request of an "Erlauben" button (permission by raw value); the line follows at the next refresh.
    Q_INVOKABLE void requestPermission(const QString &permission);
    // Reads the grants and the developer session now.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void stepChanged();
    void tourRunningChanged();
    void tourErrorChanged();
    void accountChanged();
    void permissionsChanged();

private:
    void updateTimer();

    QPointer<AccountClient> m_account;
    platform::PermissionService &m_permissions;
    SessionCheck m_sessionCheck;
    Step m_step = Step::Hello;
    bool m_tourRunning = false;
    QString m_tourError;
    bool m_developerSession = false;
    struct Grant
    {
        bool granted = false;
        bool requestable = false;
        friend bool operator==(const Grant &, const Grant &) = default;
    };
    QList<Grant> m_grants;
    bool m_active = false;
    QTimer m_refresh;
};
