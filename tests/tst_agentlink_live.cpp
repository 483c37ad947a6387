/*
 * Tests the voice client over LiveKit's client library against a real LiveKit server and a
 * scripted agent process driven through the test rig. Each test gets its own uniquely named room,
 * its own PelloState and PelloSettings, and a client made by makeClient(). makeClient() writes a
 * dev session file for identity "user", points PELLO_DEV_SESSION at it, and records every
 * connection change. Screen capture objects are built once in initTestCase and shared by all
 * tests, which are skipped without the shared server or an X display. The checks rely on the
 * agent's reports of RPC calls, streams and participants, compared by arrival order where timing
 * matters.
 */
#include "LiveKitRig.h"
#include "agent/PelloError.h"
#include "agent/SnapshotScreenshots.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "computer/ScreenSnapshot.h"
#include "livekit/LiveKitRoom.h"
#include "platform/PermissionService.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "support/FakeLoginItem.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The server round trips of these tests take longer than a fake room's.
QString run(QCoro::Task<> task)
{
    // A 40 s limit for each awaited task.
    return runTask(std::move(task), 40s);
}

// Text that does not parse gives an empty object.
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The microphone tracks the agent sees Pello publish now.
int microphoneTracks(rig::ScriptedAgent &agent)
{
    // Asks the scripted agent for its participant list. A failed request gives -1, so a caller
    // expecting 0 or 1 fails instead of passing.
    const auto done = agent.request({{u"cmd"_s, u"participants"_s}});
    if (!done)
        return -1;
    int tracks = 0;
    for (const QJsonValue &participant : done->value(u"participants"_s).toArray()) {
        // Only the client's own identity "user" is counted, not the agent or other helpers in the
        // room.
        if (participant[u"identity"_s].toString() != u"user")
            continue;
        for (const QJsonValue &track : participant[u"tracks"_s].toArray())
            tracks += track[u"source"_s].toString() == u"SOURCE_MICROPHONE";
    }
    // Each track whose source is the microphone adds one, since the comparison result converts to
    // 0 or 1.
    return tracks;
}
} // namespace

// The agent link over LiveKit's real client library, against the real server and the scripted agent.
class TestAgentLinkLive : public QObject
{
    Q_OBJECT
    std::optional<rig::ServerInfo> m_server;
    // Holds the session files and the settings file for every test in this class.
    QTemporaryDir m_dir;
    FakeLoginItem m_login;
    std::unique_ptr<PelloState> m_state;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<platform::Screens> m_screens;
    std::unique_ptr<platform::PermissionService> m_permissions;
    platform::OwnWindows m_ownWindows;
    std::unique_ptr<ScreenSnapshot> m_snapshot;
    std::unique_ptr<SnapshotScreenshots> m_screenshots;
    std::unique_ptr<VoiceClient> m_client;
    QString m_room;
    // Each connection value PelloState reported, in order, filled by the handler connected in
    // makeClient().
    QList<PelloConnection> m_connections;

    // Options for a scripted agent in the current test's room. agentKind false makes it join as an
    // ordinary participant.
    rig::ScriptedAgent::Options agentOptions(const QString &identity = u"agent"_s, bool agentKind = true)
    {
        rig::ScriptedAgent::Options options;
        options.server = *m_server;
        options.room = m_room;
        options.identity = identity;
        options.agentKind = agentKind;
        return options;
    }

    // Mints a token for identity "user" in the test's room and writes it with the server URL. The
    // env var makes the client's next connect read this file.
    void writeSession(const rig::ServerInfo &server)
    {
        const QString session = m_dir.filePath(u"session.json"_s);
        QVERIFY(
            rig::writeDevSession(session, server.url, rig::mintToken(server.key, server.secret, {u"user"_s, m_room})));
        qputenv("PELLO_DEV_SESSION", session.toUtf8());
    }

    // Replaces the client and adds another connectionChanged handler on the same PelloState. Tests
    // that call it again after init() append each change to m_connections twice.
    void makeClient(const rig::ServerInfo &server, VoiceClient::Timing timing = {},
                    lk::LiveKitRoom::Timeouts timeouts = {})
    {
        writeSession(server);
        m_client =
            std::make_unique<VoiceClient>(*m_state, *m_settings, std::make_unique<lk::LiveKitRoom>(timeouts), timing);
        m_client->setScreenshots(m_screenshots.get());
        connect(m_state.get(), &PelloState::connectionChanged, this,
                [this] { m_connections << m_state->connection(); });
    }

private Q_SLOTS:
    // Missing server or display skips the whole class. The screen objects built here are shared by
    // every test through m_screenshots.
    void initTestCase()
    {
        m_server = rig::sharedServer();
        if (!m_server || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test environment's LiveKit server and X display");
        m_screens = platform::createScreens();
        m_permissions = platform::createPermissionService();
        m_snapshot =
            std::make_unique<ScreenSnapshot>(*m_screens, *m_permissions, m_ownWindows, platform::createScreenCapture());
        m_screenshots = std::make_unique<SnapshotScreenshots>(*m_snapshot, *m_permissions);
    }

    void init()
    {
        // A fresh room name per test keeps agents and tracks from earlier tests out of this one.
        m_room = u"link-"_s + QUuid::createUuid().toString(QUuid::Id128);
        m_state = std::make_unique<PelloState>();
        m_settings = std::make_unique<PelloSettings>(
            &m_login, std::make_unique<QSettings>(m_dir.filePath(u"s.conf"_s), QSettings::IniFormat));
        m_connections.clear();
        makeClient(*m_server);
    }

    void cleanup() { m_client.reset(); }

    // The human participant joins first and the agent second. The client still chooses the one
    // joined as an agent kind.
    void agentKindPreferredOverEarlierParticipant()
    {
        rig::ScriptedAgent human, agent;
        QVERIFY(human.start(agentOptions(u"human"_s, false)) && human.waitReady());
        QVERIFY(agent.start(agentOptions()) && agent.waitReady());
        QCOMPARE(run(m_client->ensureConnected()), QString());
        QCOMPARE(m_client->agentIdentity(), std::optional(u"agent"_s));
        QCOMPARE(m_state->connection(), PelloConnection(PelloConnection::Kind::Online));
    }

    // The agent joins 3 s late, and two ensureConnected calls run at once. Both succeed, and the
    // connection goes through Connecting and Online only once, so the second call shared the first
    // attempt.
    void lateAgentIsFoundAndCallersShareOneAttempt()
    {
        rig::ScriptedAgent agent;
        rig::ScriptedAgent::Options options = agentOptions();
        options.joinDelaySeconds = 3;
        QVERIFY(agent.start(options));
        PendingTask<bool> firstCall = startTask(m_client->ensureConnected());
        PendingTask<bool> secondCall = startTask(m_client->ensureConnected());
        const QString first = firstCall.wait(20s).second;
        const QString second = secondCall.wait(20s).second;
        QCOMPARE(first, QString());
        QCOMPARE(second, QString());
        QCOMPARE(m_connections,
                 (QList<PelloConnection>{PelloConnection::Kind::Connecting, PelloConnection::Kind::Online}));
    }

    // No agent ever joins. With fewer checks per wait the attempt gives up sooner, and ends with
    // the NoAgent message in both the return value and the connection state.
    void missingAgentFailsAfterOneReconnect()
    {
        VoiceClient::Timing timing;
        timing.agentChecks = 15; // 1.5 s per wait instead of 8 s
        makeClient(*m_server, timing);
        QCOMPARE(run(m_client->ensureConnected()), PelloError::descriptionOf(PelloError::Kind::NoAgent));
        QCOMPARE(m_state->connection(), PelloConnection::failed(PelloError::descriptionOf(PelloError::Kind::NoAgent)));
    }

    // A server that takes the connection and never answers: the attempt fails by itself, in German, and the
    // next call is not stuck behind it.
    void stalledConnectFailsAndTheNextCallTriesAgain()
    {
        // Accepts TCP connections and holds them open without ever answering, so the connect can
        // only end by its own timeout.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held; // open and unanswered
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                held << socket;
        });
        rig::ServerInfo stalled = *m_server;
        stalled.url = u"ws://127.0.0.1:%1"_s.arg(silent.serverPort());
        // Connect and request timeouts of 1.5 s bound the stalled attempt.
        makeClient(stalled, {}, {.connect = 1500ms, .request = 1500ms});
        const QString noAnswer = u"Der Sprachdienst antwortet nicht. Versuch es gleich noch einmal."_s;
        QCOMPARE(run(m_client->ensureConnected()), noAnswer);
        // The client really reached the silent server, so the failure came from the timeout and
        // not from a refused connection.
        QVERIFY(!held.isEmpty());
        QCOMPARE(m_state->connection(), PelloConnection::failed(noAnswer));

        rig::ScriptedAgent agent;
        QVERIFY(agent.start(agentOptions()) && agent.waitReady());
        // The session now points at the real server. A new connect succeeds, so the failed attempt
        // left nothing pending in the way.
        writeSession(*m_server);
        QCOMPARE(run(m_client->ensureConnected()), QString());
        QCOMPARE(m_state->connection(), PelloConnection(PelloConnection::Kind::Online));
    }

    // A turn or dictation cancelled while it is still starting leaves no microphone behind: the agent sees no
    // microphone of ours, nothing is live, no dictation runs. The next start publishes exactly one.
    void cancelledStartLeavesNoMicrophone_data()
    {
        // Whether the cancelled start is a dictation or a turn.
        QTest::addColumn<bool>("dictation");
        QTest::addColumn<bool>("connected"); // false: cancelled while connecting
        QTest::addColumn<int>("answerDelayMs"); // the agent's delay answering the start
        QTest::addColumn<int>("cancelAfterMs"); // after the agent received the start
        QTest::newRow("turn, while connecting") << false << false << 0 << 0;
        QTest::newRow("turn, while the agent answers") << false << true << 300 << 100;
        QTest::newRow("turn, as the answer arrives") << false << true << 0 << 0;
        QTest::newRow("dictation, while connecting") << true << false << 0 << 0;
        QTest::newRow("dictation, while the agent answers") << true << true << 300 << 100;
        QTest::newRow("dictation, as the answer arrives") << true << true << 0 << 0;
    }

    // The scripted agent answers the start method after the row's delay and answers turn cancels
    // with "{}". The client starts, is cancelled at the row's moment, and must end with no
    // published microphone before a fresh start publishes exactly one.
    void cancelledStartLeavesNoMicrophone()
    {
        QFETCH(bool, dictation);
        QFETCH(bool, connected);
        QFETCH(int, answerDelayMs);
        QFETCH(int, cancelAfterMs);
        rig::ScriptedAgent agent;
        QVERIFY(agent.start(agentOptions()) && agent.waitReady());
        const QString startMethod = dictation ? u"pello.dictate.start"_s : u"pello.turn.start"_s;
        QVERIFY(agent
                    .request({{u"cmd"_s, u"register_rpc"_s},
                              {u"method"_s, startMethod},
                              {u"reply"_s, u"{}"_s},
                              {u"delay_ms"_s, answerDelayMs}})
                    ->value(u"ok"_s)
                    .toBool());
        QVERIFY(agent.registerRpc(u"pello.turn.cancel"_s, u"{}"_s));
        // In the rows without a connection the start itself begins connecting, so the cancel lands
        // during the connect.
        if (connected)
            QCOMPARE(run(m_client->ensureConnected()), QString());
        // Used twice: once for the start that gets cancelled, once for the clean start afterwards.
        const auto start = [&] { return dictation ? m_client->startDictation() : m_client->startTurn(); };

        QCoro::Task<> starting = start();
        if (connected) {
            const auto isStart = [&](const QJsonObject &e) { return e[u"method"_s].toString() == startMethod; };
            // Waits until the agent has logged receiving the start RPC, then lets the row's delay
            // pass before cancelling.
            QVERIFY(agent.waitFor(u"rpc_invoked"_s, isStart));
            QTest::qWait(cancelAfterMs);
        }
        QCOMPARE(run(m_client->cancelTurn()), QString());
        QCOMPARE(run(std::move(starting)), QString()); // a cancelled start ends quietly
        // Long enough for a microphone published after the cancel to reach the agent.
        QTest::qWait(1000);
        QCOMPARE(microphoneTracks(agent), 0);
        QVERIFY(!m_state->micLive());
        QVERIFY(!m_client->dictating());

        // The fresh start after the cancel publishes one microphone track. Cancelling it removes
        // the track again.
        QCOMPARE(run(start()), QString());
        QVERIFY(m_state->micLive());
        QTRY_COMPARE(microphoneTracks(agent), 1);
        QCOMPARE(run(m_client->cancelTurn()), QString());
        QTRY_COMPARE(microphoneTracks(agent), 0);
    }

    // A session path with no file behind it yields the NoSession message.
    void missingSessionFile()
    {
        qputenv("PELLO_DEV_SESSION", m_dir.filePath(u"nothing.json"_s).toUtf8());
        QCOMPARE(run(m_client->ensureConnected()), PelloError::descriptionOf(PelloError::Kind::NoSession));
    }

    // Uses its own server rather than the shared one, since it kills and restarts it. Going
    // Offline is noticed by the client on its own, and the next call connects again after the
    // restart.
    void killedServerGoesOfflineAndTheNextCallReconnects()
    {
        rig::LiveKitServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        makeClient(server.info());
        {
            rig::ScriptedAgent agent;
            rig::ScriptedAgent::Options options = agentOptions();
            options.server = server.info();
            QVERIFY(agent.start(options) && agent.waitReady());
            QCOMPARE(run(m_client->ensureConnected()), QString());
            server.kill();
            QTRY_COMPARE_WITH_TIMEOUT(m_state->connection(), PelloConnection(PelloConnection::Kind::Offline), 40000);
        }
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        rig::ScriptedAgent agent;
        rig::ScriptedAgent::Options options = agentOptions();
        options.server = server.info();
        QVERIFY(agent.start(options) && agent.waitReady());
        QCOMPARE(run(m_client->ensureConnected()), QString());
        QCOMPARE(m_state->connection(), PelloConnection(PelloConnection::Kind::Online));
        server.stop();
    }

    // The scripted agent calls the client's methods over real RPC. The checks cover the default
    // computer reply, onUI receiving an empty object for a non-object payload, and screenshots
    // tagged with the request id streamed ahead of the reply.
    void methodsInvokedByTheAgent()
    {
        rig::ScriptedAgent agent;
        QVERIFY(agent.start(agentOptions()) && agent.waitReady());
        QCOMPARE(run(m_client->ensureConnected()), QString());

        // Before the application installs its computer handler.
        auto reply = agent.performRpc(u"user"_s, u"pello.computer.click"_s, u"{\"x\":0.5,\"y\":0.5}"_s);
        // "ok" here is the transport's success; the method's own answer is inside "response".
        QVERIFY(reply && reply->value(u"ok"_s).toBool());
        QCOMPARE(json(reply->value(u"response"_s).toString()),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"unsupported"_s}}));

        QList<QPair<QString, QJsonObject>> seen;
        m_client->onUI = [&seen](QString suffix, QJsonObject arguments) {
            seen.append({suffix, arguments});
            return readyTask(QJsonObject{{u"ok"_s, true}});
        };
        reply = agent.performRpc(u"user"_s, u"pello.ui.whiteboard.open"_s, u"[1,2]"_s);
        QCOMPARE(json(reply->value(u"response"_s).toString()), (QJsonObject{{u"ok"_s, true}}));
        QCOMPARE(seen, (QList<QPair<QString, QJsonObject>>{{u"whiteboard.open"_s, QJsonObject()}}));

        // Screenshots: the stream carries the request id and is sent before the reply. Compared by arrival: the
        // stream's event comes only once it has been read to the end.
        const auto screenshot = [&](const QString &payload) {
            const auto done = agent.performRpc(u"user"_s, u"pello.computer.screenshot"_s, payload);
            const auto stream = agent.waitFor(u"byte_stream"_s);
            const bool streamFirst =
                done && stream && stream->value(u"arrival"_s).toInt() < done->value(u"arrival"_s).toInt();
            return std::tuple(done, stream, streamFirst);
        };
        auto [done, stream, streamFirst] = screenshot(u"{\"requestId\":\"req-42\"}"_s);
        QVERIFY(done && stream);
        const QJsonObject result = json(done->value(u"response"_s).toString());
        QCOMPARE(result.value(u"ok"_s).toBool(), true);
        const QJsonObject attributes = stream->value(u"attributes"_s).toObject();
        QCOMPARE(attributes.value(u"requestId"_s).toString(), u"req-42"_s);
        // The stream's string size attributes match the numeric sizes in the reply.
        QCOMPARE(attributes.value(u"width"_s).toString().toInt(), result.value(u"width"_s).toInt());
        QCOMPARE(attributes.value(u"height"_s).toString().toInt(), result.value(u"height"_s).toInt());
        QVERIFY(attributes.value(u"scale"_s).toString().contains(u'.'));
        QCOMPARE(stream->value(u"topic"_s).toString(), u"pello.screen"_s);
        QCOMPARE(stream->value(u"mime_type"_s).toString(), u"image/jpeg"_s);
        QVERIFY(streamFirst);
        // Without a request id in the payload the stream carries the RPC's own id.
        auto [done2, stream2, streamFirst2] = screenshot(u"{}"_s);
        QVERIFY(done2 && stream2);
        QVERIFY(!stream2->value(u"attributes"_s).toObject().value(u"requestId"_s).toString().isEmpty());
        // Not asserted for the second call; the ordering was already checked on the first.
        Q_UNUSED(streamFirst2);
    }

    // A full exchange over the real link. It covers loading voices and settings on connect, a turn
    // with ink, agent state, reply chunks, usage, an empty turn and a typed question, all in one
    // room.
    void callsTranscriptsAndState()
    {
        rig::ScriptedAgent agent;
        QVERIFY(agent.start(agentOptions()) && agent.waitReady());
        // These methods answer ok so that none of the client's calls fail.
        for (const char *method : {"pello.turn.start", "pello.turn.end", "pello.settings", "pello.stop"})
            QVERIFY(agent.registerRpc(QString::fromLatin1(method), u"{\"ok\":true}"_s));
        QVERIFY(agent.registerRpc(
            u"pello.voices"_s, u"{\"voices\":[{\"name\":\"Anna\"},{\"name\":\"Ben\",\"description\":\"ruhig\"}]}"_s));
        QCOMPARE(run(m_client->ensureConnected()), QString());
        QVERIFY(agent.waitFor(u"rpc_invoked"_s,
                              [](const QJsonObject &e) { return e.value(u"method"_s).toString() == u"pello.voices"; }));
        QVERIFY(agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.settings";
        }));
        // Anna is the first name in the registered voice list.
        QCOMPARE(m_settings->voice(), u"Anna"_s);

        // A turn with ink: exactly one screenshot, before "pello.turn.end".
        m_client->beginTurnRecord(u"Wo?"_s, true);
        // An empty screen rectangle still makes this an ink turn that sends a screenshot.
        QCOMPARE(run(m_client->endTurn(Ink{{{QPointF(0, 0), QPointF(1, 1)}}, QRectF()})), QString());
        const auto turnEnd = agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.turn.end";
        });
        QVERIFY(turnEnd);
        const auto screenshot = agent.waitFor(u"byte_stream"_s);
        QVERIFY(screenshot);
        // No second byte stream within 500 ms, so the turn sent exactly one screenshot.
        QVERIFY(!agent.waitFor(u"byte_stream"_s, {}, 500ms));
        // The stream reached the agent first; its event may come later, once it has been read to the end.
        QVERIFY(screenshot->value(u"arrival"_s).toInt() < turnEnd->value(u"arrival"_s).toInt());

        // The agent answers: state, reply chunks, usage.
        QVERIFY(agent.setAttributes({{u"lk.agent.state"_s, u"thinking"_s}}));
        QTRY_COMPARE(m_state->phase(), PelloPhase(PelloPhase::Kind::Thinking));
        QVERIFY(agent.setAttributes({{u"lk.agent.state"_s, u"speaking"_s}}));
        // Three chunks sent 30 apart, expected to be joined into one reply and stored as the last
        // history entry's answer.
        QVERIFY(agent.sendText(u"lk.transcription"_s, {u"Oben "_s, u"rechts, "_s, u"neben dem Menü."_s}, {}, 30));
        QTRY_COMPARE(m_state->reply(), u"Oben rechts, neben dem Menü."_s);
        QCOMPARE(m_state->history().last().answer, u"Oben rechts, neben dem Menü."_s);
        QVERIFY(agent.publishData(u"pello.usage"_s, "{\"costUsd\":0.012,\"turns\":3}"));
        QTRY_COMPARE(m_state->usage().turns, qint64(3));
        // Listening after speaking returns the phase to Idle.
        QVERIFY(agent.setAttributes({{u"lk.agent.state"_s, u"listening"_s}}));
        QTRY_COMPARE(m_state->phase(), PelloPhase(PelloPhase::Kind::Idle));

        // An empty spoken turn disappears.
        m_client->beginTurnRecord(u"…"_s, true);
        // The spoken turn disappears, leaving only the earlier turn's record.
        QVERIFY(agent.publishData(u"pello.turn.empty"_s, "{}"));
        QTRY_COMPARE(m_state->history().size(), 1);

        // A typed question: a screenshot, then the text on the chat topic, and no call.
        const qsizetype typedFrom = agent.events().size();
        QCOMPARE(run(m_client->send(u"Und jetzt?"_s)), QString());
        const auto text = agent.waitFor(
            u"text_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"lk.chat"; });
        QVERIFY(text);
        QCOMPARE(text->value(u"text"_s).toString(), u"Und jetzt?"_s);
        const auto typedScreenshot = agent.waitFor(u"byte_stream"_s);
        QVERIFY(typedScreenshot);
        // Compared by arrival: the large stream's event comes only once it has been read to the end.
        QVERIFY(typedScreenshot->value(u"arrival"_s).toInt() < text->value(u"arrival"_s).toInt());
        QStringList typedEvents;
        for (const QJsonObject &e : agent.events().mid(typedFrom))
            typedEvents << e.value(u"event"_s).toString();
        // The typed question made no RPC call at all.
        QVERIFY(!typedEvents.contains(u"rpc_invoked"_s));
    }
};

QTEST_MAIN(TestAgentLinkLive)
#include "tst_agentlink_live.moc"
