/*
 * Talks to the account backend over HTTPS with JSON and publishes what it learns as
 * change-notified properties for QML. The JSON calls all go through request, which reads the
 * session token from the token store, sends one request, reads the answer in bounded chunks and
 * returns a JSON value or throws an AccountError; a 401 also erases the token and the account.
 * Sign-in paths store a new token and then call refresh, which fills account, limits and usage,
 * while the loaders replace integrations, tasks or results. Most coroutines hold a QPointer to the
 * client and stop after an await if it is gone. The setters emit their signal only when the value
 * changes.
 */
#include "AccountClient.h"

#include "AccountError.h"
#include "TokenStore.h"
#include "WebAuthSession.h"
#include "app/PelloSettings.h"
#include "base/Logging.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrlQuery>

#include <memory>

namespace {
// Both the stored results marker and its 24-hour default are written in this form.
QString isoSeconds(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate); // "2026-12-12T19:48:23Z": whole seconds, UTC
}

// Only letters and digits stay as they are; colons and hyphens are escaped too.
QString encodedMarker(const QString &marker)
{
    // The marker goes into a query parameter, so for example ":" becomes "%3A" and "-" becomes
    // "%2D".
    return QString::fromLatin1(marker.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("-._~")));
}

// Wraps each record in a QVariant for the QML list properties; it takes any container that has
// size() and can be iterated.
QVariantList variants(const auto &records)
{
    QVariantList list;
    list.reserve(records.size());
    for (const auto &record : records)
        list.append(QVariant::fromValue(record));
    return list;
}
} // namespace

// The clock defaults to the current UTC time until setClock replaces it; the web session's waiting
// signal is forwarded unchanged as this client's own.
AccountClient::AccountClient(PelloSettings &settings, TokenStore &tokens, QNetworkAccessManager &network,
                             WebAuthSession &web, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_tokens(tokens)
    , m_network(network)
    , m_web(web)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&m_web, &WebAuthSession::waitingChanged, this, &AccountClient::webSignInWaitingChanged);
}

QUrl AccountClient::resolved(const QString &path) const
{
    // Resolved as a relative reference: a path beginning with "/" replaces any path of the base.
    return m_settings.apiBase().resolved(QUrl(path));
}

// Without an override the key is the server value alone; with one it is the server value, "@",
// then the base URL as a string.
QString AccountClient::tokenKey() const
{
    if (!m_settings.hasApiOverride())
        return m_settings.server();
    return m_settings.server() + u'@' + m_settings.apiBase().toString();
}

QCoro::Task<std::optional<QString>> AccountClient::storedToken()
{
    // Asked for on every request and never cached here, so a token erased elsewhere takes effect
    // at the next call.
    return m_tokens.token(tokenKey());
}

QCoro::Task<> AccountClient::storeToken(QString token)
{
    // A keyring that refuses the token would leave the user signed out at the next request: say so now.
    if (!co_await m_tokens.setToken(token, tokenKey()))
        throw AccountError::keyringUnavailable();
}

QCoro::Task<QJsonValue> AccountClient::request(QByteArray method, QString path, std::optional<QJsonObject> body)
{
    // The client may be destroyed while a coroutine is suspended; each check after an await throws
    // http(0) instead of touching freed members.
    QPointer<AccountClient> self(this);
    QNetworkRequest request(resolved(path));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // The transfer timeout is in milliseconds; a transfer that stalls that long is aborted by Qt.
    request.setTransferTimeout(int(m_requestTimeout.count()));
    // The extra authorities are added to a copy of the default configuration, so the system roots
    // are still trusted.
    if (!m_extraCAs.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCAs);
        request.setSslConfiguration(tls);
    }
    const std::optional<QString> token = co_await storedToken();
    if (!self)
        throw AccountError::http(0);
    // Without a stored token the request goes out with no Authorization header, as the sign-in
    // start needs.
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }

    QElapsedTimer elapsed;
    elapsed.start();
    // The unique_ptr owns the reply and deletes it when the coroutine ends, whether it returns or
    // throws.
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, payload));
    // Read as it arrives, so an oversized answer is dropped instead of held whole.
    auto received = std::make_shared<QByteArray>();
    auto oversized = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    // Each chunk is read even after the limit is passed, so the reply's own buffer is drained
    // instead of growing.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, received, oversized] {
        const QByteArray chunk = raw->readAll();
        if (*oversized)
            return;
        // With maxBodyBytes at 4 MiB (4194304 bytes), 4 MB already received plus a 300 KB chunk
        // crosses it: the flag is set, the buffer emptied and every later chunk dropped.
        if (received->size() + chunk.size() > maxBodyBytes) {
            *oversized = true;
            received->clear();
            return;
        }
        received->append(chunk);
    });
    // Waits 5 s longer than the transfer timeout, so Qt's timeout normally ends the reply first
    // and it finishes with an error.
    co_await qCoro(raw).waitForFinished(m_requestTimeout + std::chrono::seconds(5));
    if (!self)
        throw AccountError::http(0);
    // Bytes that arrived after the last readyRead are still in the reply and are appended here.
    if (!*oversized)
        received->append(raw->readAll());

    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status reads as 0, the case handled as no answer below.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status == 0) {
        // No answer at all: offline, time-out, TLS failure, unknown host.
        qCInfo(lcAccount).noquote() << method << path.section(u'?', 0, 0) << "failed:" << raw->errorString()
                                    << elapsed.elapsed() << "ms";
        throw AccountError::http(0);
    }
    qCDebug(lcAccount).noquote() << method << path.section(u'?', 0, 0) << status << elapsed.elapsed() << "ms";

    QJsonValue parsed;
    // Qt's reader would let broken UTF-8 through as replacement characters; such a body is no JSON.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(*received);
    // An oversized body, broken UTF-8, invalid JSON or a top-level scalar all leave parsed
    // undefined.
    if (!*oversized && !utf8.hasError()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*received, &error);
        if (error.error == QJsonParseError::NoError) {
            if (document.isObject())
                parsed = document.object();
            else if (document.isArray())
                parsed = document.array();
        }
    }
    // A 2xx status returns parsed even when it is undefined, so an empty success body is not an
    // error.
    if (status >= 200 && status <= 299)
        co_return parsed;

    // The message comes from "message", else from "error", and only when that field is a string.
    std::optional<QString> message;
    const QJsonObject object = parsed.toObject();
    if (object.value(QLatin1StringView("message")).isString())
        message = object.value(QLatin1StringView("message")).toString();
    else if (object.value(QLatin1StringView("error")).isString())
        message = object.value(QLatin1StringView("error")).toString();

    // On 401 the stored token is erased first, then the account is cleared, which emits
    // accountChanged.
    if (status == 401) {
        co_await m_tokens.setToken(std::nullopt, tokenKey());
        if (!self)
            throw AccountError::http(status);
        setAccount(std::nullopt);
    }
    // Checked before the underscore filter below, which would otherwise drop this code.
    if (message == QLatin1StringView("limit_reached"))
        throw AccountError::limit();
    // A message such as "bad_code" is dropped and the error carries only the status; one without
    // an underscore is passed on to be shown.
    if (message && message->contains(u'_'))
        message.reset(); // machine codes are never shown
    throw AccountError::http(status, message);
}

// Without a token the account is cleared and no request is sent; errors from the request
// propagate, and an answer without a valid account changes nothing.
QCoro::Task<> AccountClient::refresh()
{
    QPointer<AccountClient> self(this);
    if (!co_await storedToken()) {
        if (self)
            setAccount(std::nullopt);
        co_return;
    }
    if (!self)
        co_return;
    const QJsonValue answer = co_await request("GET", QStringLiteral("/api/pello/me"));
    if (!self)
        co_return;
    const QJsonObject object = answer.toObject();
    std::optional<PelloAccount> account = PelloAccount::fromJson(object.value(QLatin1StringView("account")));
    if (!account)
        co_return;
    setAccount(std::move(account));
    // Limits and usage are replaced only when present as objects; otherwise the previous values
    // stay.
    if (object.value(QLatin1StringView("limits")).isObject())
        setLimits(PelloLimits::fromJson(object.value(QLatin1StringView("limits"))));
    if (object.value(QLatin1StringView("usage")).isObject())
        setUsage(PelloAccountUsage::fromJson(object.value(QLatin1StringView("usage"))));
}

QCoro::Task<> AccountClient::startEmailLogin(QString email)
{
    // The answer is ignored; any AccountError reaches the caller.
    co_await request("POST", QStringLiteral("/api/pello/auth/email/start"),
                     QJsonObject{{QStringLiteral("email"), email}});
}

// Sends the device name with the code; a missing or empty token in a successful answer is reported
// as http 500 with a message.
QCoro::Task<> AccountClient::verifyEmail(QString email, QString code)
{
    QPointer<AccountClient> self(this);
    const QJsonValue answer = co_await request("POST", QStringLiteral("/api/pello/auth/email/verify"),
                                               QJsonObject{{QStringLiteral("email"), email},
                                                           {QStringLiteral("code"), code},
                                                           {QStringLiteral("deviceName"), deviceName()}});
    if (!self)
        co_return;
    const QJsonValue token = answer.toObject().value(QLatin1StringView("token"));
    if (!token.isString() || token.toString().isEmpty())
        throw AccountError::http(500, tr("Anmeldung fehlgeschlagen."));
    co_await storeToken(token.toString());
    if (self)
        co_await refresh();
}

QCoro::Task<> AccountClient::signInWithGoogle()
{
    QPointer<AccountClient> self(this);
    QUrl start = resolved(QStringLiteral("/api/pello/auth/google/start"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("return"), QStringLiteral("tarvopello://auth"));
    start.setQuery(query);
    const QUrl callback = co_await m_web.run(start, QStringLiteral("auth"));
    if (!self)
        co_return;
    // FullyDecoded undoes any percent-encoding, so the stored token is the raw value.
    const QString token = QUrlQuery(callback).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (token.isEmpty())
        throw AccountError::http(500, tr("Google-Anmeldung fehlgeschlagen."));
    co_await storeToken(token);
    if (self)
        co_await refresh();
}

// A failing server logout is swallowed; the local token is erased regardless, then account,
// limits, usage, integrations and tasks are cleared.
QCoro::Task<> AccountClient::signOut()
{
    QPointer<AccountClient> self(this);
    try {
        co_await request("POST", QStringLiteral("/api/pello/logout"));
    } catch (const std::exception &) {
        // Signed out here either way.
    }
    if (!self)
        co_return;
    co_await m_tokens.setToken(std::nullopt, tokenKey());
    if (!self)
        co_return;
    setAccount(std::nullopt);
    setLimits(std::nullopt);
    setUsage(std::nullopt);
    setIntegrations({});
    setTasks({});
}

// Without a token no request is made and the result is nullopt; an answer lacking a string url or
// token throws http 500.
QCoro::Task<std::optional<RoomAccess>> AccountClient::liveKitAccess()
{
    QPointer<AccountClient> self(this);
    if (!co_await storedToken() || !self)
        co_return std::nullopt;
    const QJsonObject answer = (co_await request("POST", QStringLiteral("/api/pello/livekit"))).toObject();
    const QJsonValue url = answer.value(QLatin1StringView("url"));
    const QJsonValue token = answer.value(QLatin1StringView("token"));
    if (!url.isString() || !token.isString())
        throw AccountError::http(500);
    co_return RoomAccess{url.toString(), token.toString()};
}

// Built from the base URL and the plan only; no token is added to it.
QUrl AccountClient::checkoutURL(const QString &plan) const
{
    QUrl url = resolved(QStringLiteral("/pello/upgrade"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("plan"), plan);
    url.setQuery(query);
    return url;
}

void AccountClient::useSampleData()
{
    useData(sampleData());
}

// Each setter emits its signal only if its part differs from the current value.
void AccountClient::useData(AccountData data)
{
    setAccount(std::move(data.account));
    setLimits(std::move(data.limits));
    setUsage(std::move(data.usage));
    setIntegrations(std::move(data.integrations));
    setTasks(std::move(data.tasks));
    setResults(std::move(data.results));
}

AccountData AccountClient::sampleData()
{
    AccountData data;
    data.account = PelloAccount{QStringLiteral("sample"), QStringLiteral("lena.hoffmann@example.de"),
                                QStringLiteral("Lena Hoffmann"), std::nullopt, QStringLiteral("pro")};
    data.limits = PelloLimits{600, 3000, 2000, true, true};
    data.usage = PelloAccountUsage{8460, 22100, 312, QStringLiteral("2026-11-01")};
    data.integrations = {
        PelloIntegration{QStringLiteral("google"), true, {QStringLiteral("gmail"), QStringLiteral("calendar")}}};
    data.tasks = {PelloTask{QStringLiteral("1"), QStringLiteral("Mails zusammenfassen"), QString(),
                            QStringLiteral("Jeden Werktag um 8:00"), true, std::nullopt},
                  PelloTask{QStringLiteral("2"), QStringLiteral("Wochenplan aus dem Kalender"), QString(),
                            QStringLiteral("Montags um 7:30"), false, std::nullopt}};
    data.results = {PelloTaskResult{QStringLiteral("r"), QStringLiteral("Mails zusammenfassen"),
                                    QStringLiteral("3 neue Mails: Angebot von Hoffmann GmbH (Antwort bis Freitag), "
                                                   "Rechnung Telekom, Einladung zum Team-Meeting am Donnerstag."),
                                    QString()}};
    return data;
}

// Silent by design of its callers: a missing token, a failed request or an answer of the wrong
// shape all leave the current list as it is.
QCoro::Task<> AccountClient::loadIntegrations()
{
    QPointer<AccountClient> self(this);
    if (!co_await storedToken() || !self)
        co_return;
    QJsonValue answer;
    try {
        answer = co_await request("GET", QStringLiteral("/api/pello/integrations"));
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    if (std::optional<QList<PelloIntegration>> list = AccountJson::integrations(answer))
        setIntegrations(std::move(*list));
}

// The session token, when present, travels percent-encoded in the start URL's query; a failure of
// the web flow is not caught and reaches the caller.
QCoro::Task<> AccountClient::connectGoogle()
{
    QPointer<AccountClient> self(this);
    QUrl start = resolved(QStringLiteral("/api/pello/integrations/google/start"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("return"), QStringLiteral("tarvopello://integrations"));
    const std::optional<QString> token = co_await storedToken();
    if (!self)
        co_return;
    if (token)
        query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(*token)));
    start.setQuery(query);
    co_await m_web.run(start, QStringLiteral("integrations"));
    if (self)
        co_await loadIntegrations();
}

// Errors of the delete are swallowed; reloading afterwards shows whatever state the server
// actually has.
QCoro::Task<> AccountClient::disconnectGoogle()
{
    QPointer<AccountClient> self(this);
    try {
        co_await request("DELETE", QStringLiteral("/api/pello/integrations/google"));
    } catch (const std::exception &) {
    }
    if (self)
        co_await loadIntegrations();
}

QCoro::Task<> AccountClient::loadTasks()
{
    QPointer<AccountClient> self(this);
    if (!co_await storedToken() || !self)
        co_return;
    QJsonValue answer;
    try {
        answer = co_await request("GET", QStringLiteral("/api/pello/tasks"));
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    if (std::optional<QList<PelloTask>> list = AccountJson::tasks(answer))
        setTasks(std::move(*list));
}

// Sends PATCH to the task's own path with the new enabled value, then reloads the list whatever
// the outcome.
QCoro::Task<> AccountClient::setTask(PelloTask task, bool enabled)
{
    QPointer<AccountClient> self(this);
    try {
        co_await request("PATCH", QStringLiteral("/api/pello/tasks/") + task.id,
                         QJsonObject{{QStringLiteral("enabled"), enabled}});
    } catch (const std::exception &) {
    }
    if (self)
        co_await loadTasks();
}

QCoro::Task<> AccountClient::deleteTask(PelloTask task)
{
    QPointer<AccountClient> self(this);
    try {
        co_await request("DELETE", QStringLiteral("/api/pello/tasks/") + task.id);
    } catch (const std::exception &) {
    }
    if (self)
        co_await loadTasks();
}

QCoro::Task<QList<PelloTaskResult>> AccountClient::newResults()
{
    QPointer<AccountClient> self(this);
    if (!co_await storedToken() || !self)
        co_return {};
    // A default QSettings, separate from the PelloSettings store, keeps the marker between runs.
    QSettings store;
    QString marker = store.value(QLatin1StringView(resultsSinceKey)).toString();
    if (marker.isEmpty())
        marker = isoSeconds(m_now().addSecs(-86400));
    QJsonValue answer;
    try {
        answer = co_await request("GET", QStringLiteral("/api/pello/tasks/results?since=") + encodedMarker(marker));
    } catch (const std::exception &) {
        co_return {};
    }
    if (!self)
        co_return {};
    std::optional<QList<PelloTaskResult>> fresh = AccountJson::results(answer);
    if (!fresh)
        co_return {};
    // Each result is marked delivered one at a time; a failure for one does not stop the others.
    for (const PelloTaskResult &result : *fresh) {
        try {
            co_await request("POST", QStringLiteral("/api/pello/tasks/results/%1/delivered").arg(result.id));
        } catch (const std::exception &) {
            // Stays undelivered on the server; the loop goes on.
        }
        if (!self)
            co_return {};
    }
    // Advanced only after a successful fetch and parse, so a failed fetch leaves the marker and
    // the next call asks again from the same point.
    QSettings().setValue(QLatin1StringView(resultsSinceKey), isoSeconds(m_now()));
    // Fresh results come first, then older ones, capped at maxResults: 5 fresh plus 28 old gives
    // 33, so the 5 fresh and the first 25 old are kept.
    QList<PelloTaskResult> combined = *fresh + m_results;
    if (combined.size() > maxResults)
        combined.resize(maxResults);
    setResults(std::move(combined));
    // The caller gets only the fresh results, while the published list holds the combined one.
    co_return *fresh;
}

// Hands the URL to the web session and returns whether a waiting sign-in accepted it.
bool AccountClient::handleCallback(const QUrl &url)
{
    return m_web.deliver(url);
}

void AccountClient::cancelWebSignIn()
{
    m_web.cancel();
}

bool AccountClient::webSignInWaiting() const
{
    return m_web.waiting();
}

QString AccountClient::deviceName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? tr("Computer") : name;
}

// The equality check keeps unchanged values from re-emitting accountChanged and rebinding QML.
void AccountClient::setAccount(std::optional<PelloAccount> account)
{
    if (m_account == account)
        return;
    m_account = std::move(account);
    Q_EMIT accountChanged();
}

void AccountClient::setLimits(std::optional<PelloLimits> limits)
{
    if (m_limits == limits)
        return;
    m_limits = std::move(limits);
    Q_EMIT limitsChanged();
}

void AccountClient::setUsage(std::optional<PelloAccountUsage> usage)
{
    if (m_usage == usage)
        return;
    m_usage = std::move(usage);
    Q_EMIT usageChanged();
}

void AccountClient::setIntegrations(QList<PelloIntegration> integrations)
{
    if (m_integrations == integrations)
        return;
    m_integrations = std::move(integrations);
    Q_EMIT integrationsChanged();
}

void AccountClient::setTasks(QList<PelloTask> tasks)
{
    if (m_tasks == tasks)
        return;
    m_tasks = std::move(tasks);
    Q_EMIT tasksChanged();
}

void AccountClient::setResults(QList<PelloTaskResult> results)
{
    if (m_results == results)
        return;
    m_results = std::move(results);
    Q_EMIT resultsChanged();
}

// Rebuilt as a new QVariantList on each read from QML.
QVariantList AccountClient::integrationList() const
{
    return variants(m_integrations);
}
QVariantList AccountClient::taskList() const
{
    return variants(m_tasks);
}
QVariantList AccountClient::resultList() const
{
    return variants(m_results);
}
