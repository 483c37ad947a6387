/*
 * Runs a private LiveKit server and a Python agent script for tests, and mints and checks the
 * HS256 tokens both sides need. LiveKitServer picks three adjacent free ports, starts the server
 * binary with its output appended to a log file, and polls the signalling port until it answers.
 * ScriptedAgent starts the agent with a token in its environment and reads its stdout as JSON
 * lines into an event list. It writes each command to stdin as a line tagged with an id, and a
 * "done" event with that id answers it. waitFor hands out each event at most once, in arrival
 * order.
 */
#include "LiveKitRig.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace rig {

namespace {

// Base64url without '=' padding, the encoding of JWT segments.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray sign(const QByteArray &signingInput, const QString &secret)
{
    // HMAC-SHA256 over the signing input, keyed with the UTF-8 bytes of the secret.
    return QMessageAuthenticationCode::hash(signingInput, secret.toUtf8(), QCryptographicHash::Sha256);
}

QJsonObject toJson(const QHash<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Three consecutive ports that are free: signalling and ICE/TCP on TCP, ICE on UDP.
quint16 freePorts()
{
    // Bases are 20000 plus a multiple of three below 18000, so base+2 is at most 37999; a draw of
    // 100 gives 20300, 20301 and 20302. The probe sockets close on return, so the ports are only
    // known free at that moment; 0 means all 200 tries failed.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto base = quint16(20000 + 3 * QRandomGenerator::global()->bounded(6000));
        QTcpServer signalling, iceTcp;
        QUdpSocket iceUdp;
        if (signalling.listen(QHostAddress::LocalHost, base) && iceTcp.listen(QHostAddress::LocalHost, base + 1)
            && iceUdp.bind(QHostAddress::LocalHost, base + 2))
            return base;
    }
    return 0;
}

bool portAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A connection within 200 ms counts as the port answering.
    return socket.waitForConnected(200);
}

QString agentScript()
{
    return QStringLiteral(PELLO_SOURCE_DIR "/tools/agent/agent.py");
}

} // namespace

bool networkAvailable()
{
    // Network tests run only when PELLO_IN_NETNS is exactly "1".
    return qEnvironmentVariable("PELLO_IN_NETNS") == "1"_L1;
}

std::optional<ServerInfo> sharedServer()
{
    ServerInfo info{qEnvironmentVariable("PELLO_TEST_LIVEKIT_URL"), qEnvironmentVariable("PELLO_TEST_LIVEKIT_KEY"),
                    qEnvironmentVariable("PELLO_TEST_LIVEKIT_SECRET")};
    // A shared server is used only when the network is available and the URL, key and secret are
    // all set.
    if (!networkAvailable() || info.url.isEmpty() || info.key.isEmpty() || info.secret.isEmpty())
        return std::nullopt;
    return info;
}

QString mintToken(const QString &key, const QString &secret, const TokenOptions &options)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The offsets are added to the current count of seconds since the epoch: with now at 1000 and
    // a ttl count of 3600, exp is 4600. The name falls back to the identity.
    QJsonObject claims{
        {u"iss"_s, key},
        {u"sub"_s, options.identity},
        {u"name"_s, options.name.isEmpty() ? options.identity : options.name},
        {u"nbf"_s, now + options.notBeforeOffset.count()},
        {u"exp"_s, now + options.ttl.count()},
        {u"kind"_s, options.agent ? u"agent"_s : u"standard"_s},
        {u"video"_s, QJsonObject{{u"roomJoin"_s, true},
                                 {u"room"_s, options.room},
                                 {u"canPublish"_s, true},
                                 {u"canSubscribe"_s, true},
                                 {u"canPublishData"_s, true},
                                 {u"canUpdateOwnMetadata"_s, true}}},
    };
    // The attributes claim appears only when some attributes are given.
    if (!options.attributes.isEmpty())
        claims.insert(u"attributes"_s, toJson(options.attributes));
    const QByteArray header = QJsonDocument(QJsonObject{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(base64Url);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(base64Url);
    const QByteArray signingInput = header + '.' + payload;
    // The token is header.payload.signature, each part base64url without padding.
    return QString::fromLatin1(signingInput + '.' + sign(signingInput, secret).toBase64(base64Url));
}

std::optional<QJsonObject> verifyToken(const QString &token, const QString &secret)
{
    // Anything other than exactly three dot-separated parts is refused.
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto header = QJsonDocument::fromJson(QByteArray::fromBase64(parts[0], base64Url)).object();
    if (header.value(u"alg"_s).toString() != "HS256"_L1)
        return std::nullopt;
    // The signature is recomputed over the first two segments as received, so any change to either
    // of them makes the check fail.
    const QByteArray expected = sign(parts[0] + '.' + parts[1], secret);
    const QByteArray actual = QByteArray::fromBase64(parts[2], base64Url);
    // Compare every byte, so the time taken does not tell how much matched.
    if (actual.size() != expected.size())
        return std::nullopt;
    int difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= expected[i] ^ actual[i];
    if (difference != 0)
        return std::nullopt;
    QJsonParseError error{};
    const auto claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], base64Url), &error);
    // Only claims that decode to a JSON object are returned.
    if (error.error != QJsonParseError::NoError || !claims.isObject())
        return std::nullopt;
    return claims.object();
}

bool writeDevSession(const QString &path, const QString &url, const QString &token)
{
    // QSaveFile writes to a temporary file and commit replaces the target in one step, so a reader
    // never sees a half-written session.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{u"url"_s, url}, {u"token"_s, token}}).toJson());
    if (!file.commit())
        return false;
    // It holds a token: only the owner may read it.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// ---- LiveKitServer -------------------------------------------------------------------------------

LiveKitServer::LiveKitServer() = default;

LiveKitServer::~LiveKitServer()
{
    stop();
}

bool LiveKitServer::start()
{
    // A server that is already running is reused as it is.
    if (isRunning())
        return true;
    // The port is kept across stop and start, so a restarted server comes back on the same three
    // ports.
    if (m_port == 0)
        m_port = freePorts();
    if (m_port == 0) {
        m_error = u"no free ports for a private server"_s;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral(PELLO_LIVEKIT_SERVER));
    m_process->setArguments({u"--config"_s, QStringLiteral(PELLO_SOURCE_DIR "/scripts/livekit/livekit.yaml"),
                             u"--port"_s, QString::number(m_port), u"--rtc.tcp_port"_s, QString::number(m_port + 1),
                             u"--udp-port"_s, QString::number(m_port + 2)});
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Output is appended, so log() also returns earlier runs of the same server object.
    m_process->setStandardOutputFile(m_dir.filePath(u"server.log"_s), QIODevice::Append);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->start();
    if (!m_process->waitForStarted(5000)) {
        m_error = u"cannot run %1: %2"_s.arg(m_process->program(), m_process->errorString());
        m_process.reset();
        return false;
    }
    // Polls every 50 ms for up to 10 s. An early exit reports the last 3000 bytes of the log, and
    // a port that answers means the server is ready.
    const QDeadlineTimer deadline(10s);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = u"livekit-server exited during startup:\n"_s + QString::fromUtf8(log().right(3000));
            return false;
        }
        if (portAnswers(m_port))
            return true;
        QTest::qWait(50);
    }
    m_error = u"livekit-server did not open port %1 within 10 s"_s.arg(m_port);
    // After the timeout, the half-started server is killed rather than left running.
    kill();
    return false;
}

void LiveKitServer::stop()
{
    if (!isRunning())
        return;
    // SIGTERM first, giving the server 5 s to shut down before it is killed.
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        qWarning("livekit-server %lld ignored SIGTERM for 5 s; killing it", m_process->processId());
        kill();
    }
}

void LiveKitServer::kill()
{
    if (!isRunning())
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

bool LiveKitServer::isRunning() const
{
    // Starting counts as running; only NotRunning, or no process at all, does not.
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 LiveKitServer::pid() const
{
    return isRunning() ? m_process->processId() : 0;
}

ServerInfo LiveKitServer::info() const
{
    // Fixed key and secret, with a ws URL on the signalling port; meaningful once start has chosen
    // the port.
    return {u"ws://127.0.0.1:%1"_s.arg(m_port), u"devkey"_s, u"secret"_s};
}

QByteArray LiveKitServer::log() const
{
    QFile file(m_dir.filePath(u"server.log"_s));
    // Empty when the log file cannot be opened, as before the first start.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- ScriptedAgent -------------------------------------------------------------------------------

ScriptedAgent::ScriptedAgent(QObject *parent)
    : QObject(parent)
{
    // Output is read as it arrives, so events are collected whenever the event loop runs,
    // including inside waitFor.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ScriptedAgent::readEvents);
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { m_stderr += m_process.readAllStandardError(); });
}

ScriptedAgent::~ScriptedAgent()
{
    // Asks the agent to quit first; only when it does not exit in time is it killed, with up to 2
    // s to finish.
    if (isRunning() && !quit()) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool ScriptedAgent::start(const Options &options)
{
    TokenOptions token;
    token.identity = options.identity;
    token.room = options.room;
    token.agent = options.agentKind;
    token.attributes = options.attributes;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LIVEKIT_URL"_s, options.server.url);
    // The token is minted here from the server's key and secret, so the agent joins as
    // options.identity in options.room.
    env.insert(u"LIVEKIT_TOKEN"_s, mintToken(options.server.key, options.server.secret, token));
    // Unbuffered Python output makes each JSON line reach readEvents when it is written, not when
    // the agent exits.
    env.insert(u"PYTHONUNBUFFERED"_s, u"1"_s);
    m_process.setProcessEnvironment(env);
    QStringList arguments{agentScript(), u"--files"_s, m_files.path()};
    if (options.joinDelaySeconds > 0)
        arguments << u"--join-delay"_s << QString::number(options.joinDelaySeconds);
    if (options.demo)
        arguments << u"--demo"_s;
    arguments << options.extraArguments;
    m_process.start(QStringLiteral(PELLO_AGENT_PYTHON), arguments);
    // Returns once the process runs; readiness is a separate wait for the "ready" event.
    return m_process.waitForStarted(5000);
}

bool ScriptedAgent::waitReady(std::chrono::milliseconds timeout)
{
    return waitFor(u"ready"_s, {}, timeout).has_value();
}

void ScriptedAgent::readEvents()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype newline;
    // Only complete lines are parsed; a trailing partial line stays in the buffer until the next
    // read.
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // Lines that are not JSON objects are logged and skipped, so they never become events.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("scripted agent wrote a line that is not a JSON object: %s", line.constData());
            continue;
        }
        m_events.append(document.object());
        // m_taken stays parallel to m_events: each index records whether that event has been
        // handed out.
        m_taken.append(false);
        Q_EMIT event(document.object());
    }
}

bool ScriptedAgent::spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(done, int(timeout.count()));
}

std::optional<QJsonObject> ScriptedAgent::waitFor(const QString &name, std::function<bool(const QJsonObject &)> match,
                                                  std::chrono::milliseconds timeout)
{
    std::optional<QJsonObject> found;
    // Scans from the oldest event, so of several matches the earliest untaken one is returned, and
    // never again.
    auto take = [&] {
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            if (m_taken[i] || m_events[i].value(u"event"_s).toString() != name || (match && !match(m_events[i])))
                continue;
            m_taken[i] = true;
            found = m_events[i];
            return true;
        }
        return false;
    };
    if (!take())
        spinUntil([&] { return take() || m_process.state() == QProcess::NotRunning; }, timeout);
    if (!found && m_process.state() == QProcess::NotRunning)
        take(); // it may have written the event just before it exited
    return found;
}

int ScriptedAgent::send(QJsonObject command)
{
    // Ids rise by one per command, so the id in a done event names a single command.
    const int id = m_nextId++;
    command.insert(u"id"_s, id);
    // One compact JSON object per line, the framing the agent reads.
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    return id;
}

std::optional<QJsonObject> ScriptedAgent::waitDone(int id, std::chrono::milliseconds timeout)
{
    return waitFor(
        u"done"_s, [id](const QJsonObject &e) { return e.value(u"id"_s).toInt() == id; }, timeout);
}

std::optional<QJsonObject> ScriptedAgent::request(QJsonObject command, std::chrono::milliseconds timeout)
{
    return waitDone(send(std::move(command)), timeout);
}

std::optional<QJsonObject> ScriptedAgent::registerRpc(const QString &method, const QString &reply)
{
    return request({{u"cmd"_s, u"register_rpc"_s}, {u"method"_s, method}, {u"reply"_s, reply}});
}

std::optional<QJsonObject> ScriptedAgent::performRpc(const QString &destination, const QString &method,
                                                     const QString &payload, int timeoutMs)
{
    // The local wait is the agent's own RPC timeout plus 5 s, so a call that times out still
    // returns its done event: 2000 ms gives a 7000 ms wait.
    return request({{u"cmd"_s, u"perform_rpc"_s},
                    {u"destination"_s, destination},
                    {u"method"_s, method},
                    {u"payload"_s, payload},
                    {u"timeout_ms"_s, timeoutMs}},
                   std::chrono::milliseconds(timeoutMs) + 5s);
}

QJsonObject ScriptedAgent::callJson(const QString &destination, const QString &method, const QJsonObject &arguments,
                                    int timeoutMs)
{
    const auto done = performRpc(destination, method,
                                 QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)), timeoutMs);
    // Three outcomes: no answer gives {timeout: true}, a failed call gives {rpcError: code}, and
    // otherwise the response text parsed as an object, which is empty when the text is not one.
    if (!done)
        return {{u"timeout"_s, true}};
    if (!done->value(u"ok"_s).toBool())
        return {{u"rpcError"_s, done->value(u"code"_s).toInt()}};
    return QJsonDocument::fromJson(done->value(u"response"_s).toString().toUtf8()).object();
}

std::optional<QJsonObject> ScriptedAgent::sendText(const QString &topic, const QStringList &chunks,
                                                   const QHash<QString, QString> &attributes, int chunkDelayMs)
{
    return request({{u"cmd"_s, u"send_text"_s},
                    {u"topic"_s, topic},
                    {u"chunks"_s, QJsonArray::fromStringList(chunks)},
                    {u"attributes"_s, toJson(attributes)},
                    {u"chunk_delay_ms"_s, chunkDelayMs}});
}

std::optional<QJsonObject> ScriptedAgent::publishData(const QString &topic, const QByteArray &payload)
{
    return request({{u"cmd"_s, u"publish_data"_s}, {u"topic"_s, topic}, {u"payload"_s, QString::fromUtf8(payload)}});
}

std::optional<QJsonObject> ScriptedAgent::setAttributes(const QHash<QString, QString> &attributes)
{
    return request({{u"cmd"_s, u"set_attributes"_s}, {u"attributes"_s, toJson(attributes)}});
}

std::optional<double> ScriptedAgent::audioLevel(int windowMs)
{
    const auto done = request({{u"cmd"_s, u"audio_level"_s}, {u"window_ms"_s, windowMs}});
    // No answer and a failed measurement both give none.
    if (!done || !done->value(u"ok"_s).toBool())
        return std::nullopt;
    return done->value(u"rms"_s).toDouble();
}

bool ScriptedAgent::quit(std::chrono::milliseconds timeout)
{
    if (!isRunning())
        return true;
    // Besides the quit command, closing stdin gives the agent the end of its input.
    m_process.write("{\"cmd\":\"quit\"}\n");
    m_process.closeWriteChannel();
    return spinUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeout);
}

bool ScriptedAgent::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

} // namespace rig
