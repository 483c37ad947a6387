#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Real LiveKit peers for tests: access tokens, a private server instance, the scripted agent
// (tools/agent/agent.py) and developer session files. Everything networked runs inside the
// loopback-only namespace of scripts/test-env.sh; without it (PELLO_IN_NETNS != 1) tests skip.
namespace rig {

using namespace std::chrono_literals;

struct ServerInfo
{
    QString url; // ws://127.0.0.1:<port>
    QString key;
    QString secret;
};

// Whether networked tests may run here: inside the test environment's namespace.
[[nodiscard]] bool networkAvailable();
// The server `./pello test` started for the whole run (PELLO_TEST_LIVEKIT_URL/_KEY/_SECRET).
[[nodiscard]] std::optional<ServerInfo> sharedServer();

struct TokenOptions
{
    QString identity;
    QString room;
    bool agent = false; // participant kind "agent"
    QString name; // display name; the identity when empty
    std::chrono::seconds ttl = 1h;
    std::chrono::seconds notBeforeOffset = 0s; // added to "now" for nbf (negative: already valid)
    QHash<QString, QString> attributes;
};

// An HS256 JWT as LiveKit expects: iss = key, sub = identity, nbf/exp, a video grant that may join
// the room, publish, subscribe, publish data and update its own attributes.
[[nodiscard]] QString mintToken(const QString &key, const QString &secret, const TokenOptions &options);
// The claims of a token whose signature matches the secret; nothing when it does not.
[[nodiscard]] std::optional<QJsonObject> verifyToken(const QString &token, const QString &secret);

// Writes {"url": …, "token": …}, the file PELLO_DEV_SESSION names. Returns false on failure.
bool writeDevSession(const QString &path, const QString &url, const QString &token);

// A livekit-server of the test's own on free ports, for tests that kill and restart it. It uses
// the loopback configuration in scripts/livekit/livekit.yaml and the development key pair.
class LiveKitServer
{
public:
    LiveKitServer();
    ~LiveKitServer(); // stops it
    LiveKitServer(const LiveKitServer &) = delete;
    LiveKitServer &operator=(const LiveKitServer &) = delete;

    // Starts it (again on the same ports) and waits until its port answers. False with a reason in
    // errorString() when it does not come up within 10 s.
    bool start();
    // SIGTERM, and SIGKILL when it has not exited 5 s later (it can hang in its graceful shutdown).
    void stop();
    // SIGKILL at once: the server vanishes the way a crash would.
    void kill();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] qint64 pid() const;
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] ServerInfo info() const;
    [[nodiscard]] QString errorString() const { return m_error; }
    [[nodiscard]] QByteArray log() const; // everything it logged across its starts

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

// The scripted agent, driven over its JSON-lines pipe. Events arrive while the caller waits in one
// of the wait functions (they spin the event loop, so the code under test runs meanwhile).
class ScriptedAgent : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        ServerInfo server;
        QString room;
        QString identity = QStringLiteral("agent");
        bool agentKind = true; // false joins as a standard participant (a second client)
        QHash<QString, QString> attributes;
        double joinDelaySeconds = 0;
        bool demo = false;
        QStringList extraArguments;
    };

    explicit ScriptedAgent(QObject *parent = nullptr);
    ~ScriptedAgent() override; // quits it; kills it when it does not leave within 5 s

    // Launches it; returns false when the process cannot start.
    bool start(const Options &options);
    // Until the "ready" event (its RPC methods can be registered from then on).
    bool waitReady(std::chrono::milliseconds timeout = 20s);

    // Sends a command and waits for its "done" event; nothing on timeout. `id` is filled in.
    std::optional<QJsonObject> request(QJsonObject command, std::chrono::milliseconds timeout = 15s);
    // Sends a command without waiting; returns its id, for waitDone().
    int send(QJsonObject command);
    std::optional<QJsonObject> waitDone(int id, std::chrono::milliseconds timeout = 15s);

    // The first event named `name` (and matching `match`) not yet taken by an earlier wait, waiting
    // for it if it has not arrived; nothing on timeout.
    std::optional<QJsonObject> waitFor(const QString &name, std::function<bool(const QJsonObject &)> match = {},
                                       std::chrono::milliseconds timeout = 15s);
    // Every event so far, in order.
    [[nodiscard]] QList<QJsonObject> events() const { return m_events; }

    // Shortcuts for the usual steps; each returns the "done" event (check "ok").
    std::optional<QJsonObject> registerRpc(const QString &method, const QString &reply);
    std::optional<QJsonObject> performRpc(const QString &destination, const QString &method, const QString &payload,
                                          int timeoutMs = 10000);
    // A method call with JSON arguments, read back as its reply object; {"timeout": true} when no "done" came,
    // {"rpcError": code} when the call failed, so a comparison shows which.
    QJsonObject callJson(const QString &destination, const QString &method, const QJsonObject &arguments = {},
                         int timeoutMs = 15000);
    std::optional<QJsonObject> sendText(const QString &topic, const QStringList &chunks,
                                        const QHash<QString, QString> &attributes = {}, int chunkDelayMs = 0);
    std::optional<QJsonObject> publishData(const QString &topic, const QByteArray &payload);
    std::optional<QJsonObject> setAttributes(const QHash<QString, QString> &attributes);
    // RMS (0…1) of the audio heard from other participants over the last window.
    std::optional<double> audioLevel(int windowMs = 500);

    // Asks it to leave and waits for the process to end.
    bool quit(std::chrono::milliseconds timeout = 5s);
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] QByteArray stderrLog() const { return m_stderr; }

Q_SIGNALS:
    void event(const QJsonObject &event);

private:
    void readEvents();
    bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);

    QProcess m_process;
    QTemporaryDir m_files;
    QByteArray m_buffer;
    QByteArray m_stderr;
    QList<QJsonObject> m_events;
    QList<bool> m_taken;
    int m_nextId = 1;
};

} // namespace rig
