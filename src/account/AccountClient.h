#pragma once

#include "AccountRecords.h"
#include "agent/RoomAccess.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QVariantList>
#include <QtQmlIntegration>

#include <chrono>
#include <functional>
#include <optional>

class PelloSettings;
class QNetworkAccessManager;
class TokenStore;
class WebAuthSession;

// Everything the client publishes, as one value.
struct AccountData
{
    std::optional<PelloAccount> account;
    std::optional<PelloLimits> limits;
    std::optional<PelloAccountUsage> usage;
    QList<PelloIntegration> integrations;
    QList<PelloTask> tasks;
    QList<PelloTaskResult> results;
};

// The one client of the account backend (HTTPS, JSON): sign-in, the account with its plan, limits and
// usage, room credentials, integrations, scheduled tasks and their results. The session token is read
// from the token store for every request and kept nowhere else.
class AccountClient : public QObject, public RoomAccessProvider
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AccountClient is created once by the application")
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY accountChanged)
    Q_PROPERTY(PelloAccount account READ accountOrEmpty NOTIFY accountChanged)
    Q_PROPERTY(bool hasLimits READ hasLimits NOTIFY limitsChanged)
    Q_PROPERTY(PelloLimits limits READ limitsOrEmpty NOTIFY limitsChanged)
    Q_PROPERTY(bool hasUsage READ hasUsage NOTIFY usageChanged)
    Q_PROPERTY(PelloAccountUsage usage READ usageOrEmpty NOTIFY usageChanged)
    Q_PROPERTY(QVariantList integrations READ integrationList NOTIFY integrationsChanged)
    Q_PROPERTY(QVariantList tasks READ taskList NOTIFY tasksChanged)
    Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)
    Q_PROPERTY(bool webSignInWaiting READ webSignInWaiting NOTIFY webSignInWaitingChanged)

public:
    static constexpr int maxResults = 30;
    static constexpr std::chrono::seconds requestTimeout{15};
    // Larger answers are read as no JSON at all.
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

    AccountClient(PelloSettings &settings, TokenStore &tokens, QNetworkAccessManager &network, WebAuthSession &web,
                  QObject *parent = nullptr);

    // Extra certificate authorities to trust besides the system's (a self-hosted backend's own CA).
    void setExtraCertificateAuthorities(QList<QSslCertificate> authorities) { m_extraCAs = std::move(authorities); }
    // How long a request may take before it counts as no answer.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // The clock of the results marker (tests).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    [[nodiscard]] const std::optional<PelloAccount> &account() const { return m_account; }
    [[nodiscard]] const std::optional<PelloLimits> &limits() const { return m_limits; }
    [[nodiscard]] const std::optional<PelloAccountUsage> &usage() const { return m_usage; }
    [[nodiscard]] const QList<PelloIntegration> &integrations() const { return m_integrations; }
    [[nodiscard]] const QList<PelloTask> &tasks() const { return m_tasks; }
    [[nodiscard]] const QList<PelloTaskResult> &results() const { return m_results; }

    // Account operations; those that throw hand the caller an AccountError.
    QCoro::Task<> refresh();
    QCoro::Task<> startEmailLogin(QString email);
    QCoro::Task<> verifyEmail(QString email, QString code);
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signOut();
    QCoro::Task<std::optional<RoomAccess>> liveKitAccess() override;
    [[nodiscard]] Q_INVOKABLE QUrl checkoutURL(const QString &plan) const;
    void useSampleData();
    // Publishes the given records without any network access: the design snapshots and tests of the views
    // show the client in a chosen state.
    void useData(AccountData data);
    // The sample account of the design snapshots: a Pro plan with usage, Google connected, two tasks, a result.
    [[nodiscard]] static AccountData sampleData();

    // Integrations, tasks and results; only connectGoogle reports errors.
    QCoro::Task<> loadIntegrations();
    QCoro::Task<> connectGoogle();
    QCoro::Task<> disconnectGoogle();
    QCoro::Task<> loadTasks();
    QCoro::Task<> setTask(PelloTask task, bool enabled);
    QCoro::Task<> deleteTask(PelloTask task);
    QCoro::Task<QList<PelloTaskResult>> newResults();

    // A "tarvopello:" URL handed over by the scheme handler; true when a waiting sign-in took it.
    bool handleCallback(const QUrl &url);
    Q_INVOKABLE void cancelWebSignIn();
    [[nodiscard]] bool webSignInWaiting() const;

    // The keyring entry of the current backend: the server value, and with a backend chosen at run time
    // also its origin, so no token is ever sent to a backend other than the one that issued it.
    [[nodiscard]] QString tokenKey() const;
    // The device name sent with a sign-in: the computer's name, "Computer" when it has none.
    [[nodiscard]] static QString deviceName();
    // The marker key of the results fetch, outside the settings store's keys.
    static constexpr const char *resultsSinceKey = "resultsSince";

Q_SIGNALS:
    void accountChanged();
    void limitsChanged();
    void usageChanged();
    void integrationsChanged();
    void tasksChanged();
    void resultsChanged();
    void webSignInWaitingChanged();

private:
    // Sends one request and returns the parsed JSON answer (an object, an array, or undefined for none).
    QCoro::Task<QJsonValue> request(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<std::optional<QString>> storedToken();
    QCoro::Task<> storeToken(QString token);
    [[nodiscard]] QUrl resolved(const QString &path) const;

    void setAccount(std::optional<PelloAccount> account);
    void setLimits(std::optional<PelloLimits> limits);
    void setUsage(std::optional<PelloAccountUsage> usage);
    void setIntegrations(QList<PelloIntegration> integrations);
    void setTasks(QList<PelloTask> tasks);
    void setResults(QList<PelloTaskResult> results);

    [[nodiscard]] bool hasAccount() const { return m_account.has_value(); }
    [[nodiscard]] PelloAccount accountOrEmpty() const { return m_account.value_or(PelloAccount{}); }
    [[nodiscard]] bool hasLimits() const { return m_limits.has_value(); }
    [[nodiscard]] PelloLimits limitsOrEmpty() const { return m_limits.value_or(PelloLimits{}); }
    [[nodiscard]] bool hasUsage() const { return m_usage.has_value(); }
    [[nodiscard]] PelloAccountUsage usageOrEmpty() const { return m_usage.value_or(PelloAccountUsage{}); }
    [[nodiscard]] QVariantList integrationList() const;
    [[nodiscard]] QVariantList taskList() const;
    [[nodiscard]] QVariantList resultList() const;

    PelloSettings &m_settings;
    TokenStore &m_tokens;
    QNetworkAccessManager &m_network;
    WebAuthSession &m_web;
    QList<QSslCertificate> m_extraCAs;
    std::function<QDateTime()> m_now;
    std::chrono::milliseconds m_requestTimeout = requestTimeout;

    std::optional<PelloAccount> m_account;
    std::optional<PelloLimits> m_limits;
    std::optional<PelloAccountUsage> m_usage;
    QList<PelloIntegration> m_integrations;
    QList<PelloTask> m_tasks;
    QList<PelloTaskResult> m_results;
};
