/*
 * Tests VoiceClient's connection handling against the fixture's fake room. It covers concurrent
 * ensureConnected calls sharing one attempt or one failure, rejoining when no agent is present,
 * credentials from the account or a development session file, idle disconnects, the microphone and
 * level meter, and German texts for room errors. fastTiming shortens agent waits, reconnect pauses
 * and level polling to milliseconds. init gives each test a fresh link and client and records
 * every connection state in order, so tests can assert exact transition sequences. The task
 * helpers return an empty string on success and the user-facing error text otherwise.
 */
#include "agent/DevSession.h"
#include "agent/LevelMeter.h"
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "support/RunTask.h"
#include "support/VoiceClientFixture.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Kind = PelloConnection::Kind;

namespace {

// Counts its calls and throws UserFacingError when failure is set. Otherwise it returns the access
// with the call count appended to the token, so "fresh-" becomes "fresh-1" on the first call;
// without access it returns nullopt.
class FakeAccount : public RoomAccessProvider
{
public:
    std::optional<RoomAccess> access;
    std::optional<QString> failure;
    int calls = 0;
    QCoro::Task<std::optional<RoomAccess>> liveKitAccess() override
    {
        ++calls;
        if (failure)
            throw UserFacingError(*failure);
        co_return access ? std::optional(RoomAccess{access->url, access->token + QString::number(calls)})
                         : std::nullopt;
    }
};

const QString noMicrophoneText = u"Kein Mikrofon gefunden. Schließ eins an und versuch es noch einmal."_s;
const QString connectFailedText = u"Pello erreicht den Sprachdienst gerade nicht. Versuch es gleich noch einmal."_s;

// 480 frames at 48 kHz are 10 ms of a 440 Hz tone, and amplitude 1.0 spans the full 16-bit range.
std::vector<qint16> sine(double amplitude, int frames = 480)
{
    auto samples = std::vector<qint16>(size_t(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] =
            qint16(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0)));
    return samples;
}
} // namespace

class TestVoiceClient : public QObject, VoiceClientFixture
{
    Q_OBJECT
    std::unique_ptr<VoiceClient> m_client;
    // Every connection value announced, in order.
    QList<PelloConnection> m_connections;

    static VoiceClient::Timing fastTiming()
    {
        VoiceClient::Timing t;
        t.agentCheckInterval = 2ms;
        // 80 checks every 2 ms wait about 160 ms for an agent.
        t.agentChecks = 80;
        t.reconnectPause = 5ms;
        t.levelPollInterval = 5ms;
        return t;
    }

    void makeClient(VoiceClient::Timing timing = fastTiming())
    {
        m_client = makeVoiceClient(timing);
        // Appends the state's connection each time it changes.
        connect(m_state.get(), &PelloState::connectionChanged, this,
                [this] { m_connections.append(m_state->connection()); });
    }

private Q_SLOTS:
    void init()
    {
        resetLink("dev-token");
        m_connections.clear();
        makeClient();
    }

    void cleanup()
    {
        m_client.reset();
        // Cleared so that no test reaches the previous test's room.
        m_room = nullptr;
    }

    void concurrentCallersShareOneAttempt()
    {
        // The delay keeps the first attempt pending while the second call arrives.
        m_room->connectDelay = 20ms;
        PendingTask<bool> firstCall = startTask(m_client->ensureConnected());
        PendingTask<bool> secondCall = startTask(m_client->ensureConnected());
        const QString first = firstCall.wait().second;
        const QString second = secondCall.wait().second;
        QCOMPARE(first, QString());
        QCOMPARE(second, QString());
        QCOMPARE(m_room->connects, 1);
        // One attempt means one Connecting and one Online, not two of each.
        QCOMPARE(m_connections, (QList<PelloConnection>{Kind::Connecting, Kind::Online}));
        QCOMPARE(m_client->agentIdentity(), std::optional(u"agent-1"_s));
        QCOMPARE(m_room->tokens, QStringList{u"dev-token"_s});
    }

    void concurrentCallersShareOneFailure()
    {
        m_room->connectError = u"signal connection failed"_s;
        PendingTask<bool> firstCall = startTask(m_client->ensureConnected());
        PendingTask<bool> secondCall = startTask(m_client->ensureConnected());
        const QString first = firstCall.wait().second;
        const QString second = secondCall.wait().second;
        QCOMPARE(first, connectFailedText);
        // Both callers get the same translated failure.
        QCOMPARE(second, first);
        QCOMPARE(m_room->connects, 1);
        QCOMPARE(m_state->connection(), PelloConnection::failed(connectFailedText));

        // The failed attempt is cleared: the next call tries afresh.
        m_room->connectError.reset();
        // Once the error is gone, a new call starts a second connect.
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_room->connects, 2);
    }

    void connectedWithAgentDoesNothing()
    {
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        m_connections.clear();
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        // A second call on a live connection with its agent neither connects again nor changes
        // state.
        QCOMPARE(m_room->connects, 1);
        QVERIFY(m_connections.isEmpty());
    }

    void roomWithoutAgentIsLeftAndRejoined()
    {
        FakeAccount account;
        account.access = RoomAccess{u"wss://lk"_s, u"fresh-"_s};
        m_client->setAccount(&account);
        // The room already reports connected, yet the client disconnects it and joins again with
        // the account's token.
        m_room->state = lk::ConnectionState::Connected; // left behind by an earlier failure
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_room->disconnects, 1);
        QCOMPARE(m_room->connects, 1);
        QCOMPARE(m_room->tokens, QStringList{u"fresh-1"_s});
    }

    void lateAgentIsFoundInTheFirstWait()
    {
        // 60 ms falls within the roughly 160 ms of agent checks, so no reconnect is needed.
        m_room->joinDelay = 60ms; // within 80 checks of 2 ms
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_room->connects, 1);
        QCOMPARE(m_state->connection(), PelloConnection(Kind::Online));
    }

    void missingAgentReconnectsOnceThenFails()
    {
        // No participant joins on connect, so both agent waits come up empty.
        m_room->joinOnConnect.clear();
        QCOMPARE(runTask(m_client->ensureConnected()),
                 u"Pello antwortet gerade nicht. Versuch es gleich noch einmal."_s);
        // One reconnect after the first empty wait, then failure.
        QCOMPARE(m_room->connects, 2);
        QCOMPARE(m_room->disconnects, 1);
        QCOMPARE(m_state->connection(), PelloConnection::failed(PelloError::descriptionOf(PelloError::Kind::NoAgent)));
    }

    void ordinaryParticipantCountsWhenNoAgent()
    {
        m_room->joinOnConnect = {FakeRoom::participant(u"human"_s, lk::ParticipantKind::Standard)};
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        // Without an agent-kind participant, a standard one is taken.
        QCOMPARE(m_client->agentIdentity(), std::optional(u"human"_s));
        m_room->participants.append(FakeRoom::participant(u"bot"_s, lk::ParticipantKind::Agent));
        // An agent-kind participant wins once present.
        QCOMPARE(m_client->agentIdentity(), std::optional(u"bot"_s));
        m_room->participants.clear();
        QCOMPARE(m_client->agentIdentity(), std::nullopt);
    }

    void credentialSources_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("sessionFile"); // "" = unset, "missing", "malformed", "wrongTypes", "good"
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("token");
        // The token is "acc" plus the call count 1.
        QTest::newRow("signed in never reads the file") << true << u"missing"_s << QString() << u"acc1"_s;
        QTest::newRow("signed out, session file") << false << u"good"_s << QString() << u"dev-token"_s;
        QTest::newRow("signed out, no file")
            << false << u"missing"_s << u"Pello ist noch nicht mit Tarvo verbunden."_s << QString();
        QTest::newRow("file is not JSON") << false << u"malformed"_s << u"json"_s << QString();
        QTest::newRow("token is not a string") << false << u"wrongTypes"_s << u"token"_s << QString();
    }

    void credentialSources()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, sessionFile);
        QFETCH(QString, error);
        QFETCH(QString, token);
        FakeAccount account;
        if (signedIn)
            account.access = RoomAccess{u"wss://lk"_s, u"acc"_s};
        m_client->setAccount(&account);
        // The "good" row falls through, leaving PELLO_DEV_SESSION unchanged by this test.
        if (sessionFile == u"missing")
            qputenv("PELLO_DEV_SESSION", m_dir.filePath(u"nope.json"_s).toUtf8());
        else if (sessionFile == u"malformed")
            qputenv("PELLO_DEV_SESSION", writeSession("{url:", u"bad.json"_s).toUtf8());
        else if (sessionFile == u"wrongTypes")
            qputenv("PELLO_DEV_SESSION", writeSession("{\"url\":\"ws://x\",\"token\":5}", u"types.json"_s).toUtf8());

        const QString result = runTask(m_client->ensureConnected());
        if (error.isEmpty()) {
            QCOMPARE(result, QString());
            QCOMPARE(m_room->tokens, QStringList{token});
        } else {
            // Errors are matched as case-insensitive fragments such as "json" or "token" within a
            // longer message.
            QVERIFY2(result.contains(error, Qt::CaseInsensitive), qPrintable(result));
            QCOMPARE(m_room->connects, 0);
            QCOMPARE(m_state->connection().kind(), Kind::Failed);
        }
        // The account is asked exactly once in every row, even when signed out.
        QCOMPARE(account.calls, 1);
    }

    void accountFailureReachesTheCaller()
    {
        FakeAccount account;
        account.failure = u"Dein Monatskontingent ist aufgebraucht."_s;
        m_client->setAccount(&account);
        // The account's message reaches the caller verbatim.
        QCOMPARE(runTask(m_client->ensureConnected()), *account.failure);
        QCOMPARE(m_room->connects, 0);
    }

    void sessionPathFollowsEnvironment()
    {
        qputenv("PELLO_DEV_SESSION", "/tmp/elsewhere.json");
        QCOMPARE(DevSession::path(), u"/tmp/elsewhere.json"_s);
        qunsetenv("PELLO_DEV_SESSION");
        // Without the variable, a default path ending in dev-session.json is used.
        QVERIFY(DevSession::path().endsWith(u"/Tarvo Pello/dev-session.json"_s));
    }

    void idleDisconnect()
    {
        VoiceClient::Timing timing = fastTiming();
        // Idle timeout of 200 ms.
        timing.idleTimeout = 200ms;
        makeClient(timing);
        // Connected ahead of a turn that never comes (Control held alone): left like any other connection.
        m_client->prepare();
        QTRY_COMPARE(m_state->connection(), PelloConnection(Kind::Online));
        QTRY_COMPARE(m_room->disconnects, 1);
        QCOMPARE(m_state->connection(), PelloConnection(Kind::Offline));
        // The next call connects again; activity postpones the disconnect by the full timeout.
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_room->connects, 2);
        QTest::qWait(120);
        m_client->touch();
        // Touching at 120 ms restarts the 200 ms timeout, so at 240 ms after connecting the room
        // is still up.
        QTest::qWait(120);
        QCOMPARE(m_room->disconnects, 1);
        // The second disconnect follows about 200 ms after the touch.
        QTRY_COMPARE(m_room->disconnects, 2);
        QCOMPARE(m_state->connection(), PelloConnection(Kind::Offline));
    }

    void roomDisconnectGoesOffline()
    {
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        // A disconnect from the room side moves the state to Offline.
        Q_EMIT m_room->disconnected(u"server went away"_s);
        QCOMPARE(m_state->connection(), PelloConnection(Kind::Offline));
    }

    void microphone()
    {
        // The device error is shown as the German no-microphone text.
        m_room->microphoneError = u"no audio input device"_s;
        QCOMPARE(runTask(m_client->microphoneOn()), noMicrophoneText);
        QVERIFY(!m_state->micLive());

        m_room->microphoneError.reset();
        QCOMPARE(runTask(m_client->microphoneOn()), QString());
        QVERIFY(m_state->micLive() && m_room->microphoneEnabled && m_room->renderer);

        // The meter moves the level only while the user talks or dictates.
        const auto loud = sine(1.0);
        m_room->renderer(loud);
        // In the idle phase frames are ignored and the level stays 0.
        QCOMPARE(m_state->level(), 0.0);
        m_state->setPhase(PelloPhase::Kind::Listening);
        m_room->renderer(loud);
        // A full-scale sine measures 1.0, and one smoothing step from 0 gives 0.45, matching
        // LevelMeter::smoothed(0, 1).
        QCOMPARE(m_state->level(), 0.45);
        m_room->renderer({});
        QCOMPARE(m_state->level(), 0.45); // an empty buffer measures nothing

        QCOMPARE(runTask(m_client->microphoneOff()), QString());
        QVERIFY(!m_state->micLive() && !m_room->microphoneEnabled);
    }

    // The room client's errors are English and technical; what reaches the notch is German.
    void roomErrorsInGerman_data()
    {
        // Kind and code are stored as ints in the data table.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        using K = lk::RoomError::Kind;
        const QString noAgent = PelloError::descriptionOf(PelloError::Kind::NoAgent);
        QTest::newRow("no microphone") << int(K::NoInputDevice) << 0 << noMicrophoneText;
        QTest::newRow("connect refused") << int(K::ConnectFailed) << 0 << connectFailedText;
        QTest::newRow("library silent") << int(K::TimedOut) << 0
                                        << u"Der Sprachdienst antwortet nicht. Versuch es gleich noch einmal."_s;
        QTest::newRow("not connected") << int(K::NotConnected) << 0
                                       << u"Die Verbindung zu Pello ist abgebrochen. Versuch es noch einmal."_s;
        // Codes 1502 and 1503 both mean no agent, while 1500 gets its own text.
        QTest::newRow("agent does not answer") << int(K::Other) << 1502 << noAgent;
        QTest::newRow("agent gone") << int(K::Other) << 1503 << noAgent;
        QTest::newRow("agent's own error")
            << int(K::Other) << 1500 << u"Pello konnte das gerade nicht erledigen. Versuch es gleich noch einmal."_s;
        QTest::newRow("anything else") << int(
            K::Other) << 0 << u"Bei der Verbindung zu Pello ist etwas schiefgegangen. Versuch es gleich noch einmal."_s;
    }

    void roomErrorsInGerman()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        const lk::RoomError error(lk::RoomError::Kind(kind), u"could not connect to the room: 404"_s, code);
        QCOMPARE(describeError(error), text);
        // The text is the same whether the error is given directly or as an exception_ptr.
        QCOMPARE(describeError(std::make_exception_ptr(error)), text);
        // The log keeps the original.
        QVERIFY(errorDetail(error).startsWith(u"could not connect to the room: 404"_s));
    }

    void levels()
    {
        QCOMPARE(LevelMeter::level(std::span<const qint16>(sine(0.0))), 0.0);
        QCOMPARE(LevelMeter::level(std::span<const qint16>(sine(1.0))), 1.0); // rms ≈ 0.707, −3 dBFS
        // An RMS of 10^(−30/20) ≈ 0.0316, that is −30 dBFS, maps to 0.5.
        QCOMPARE(LevelMeter::levelFromRms(std::pow(10.0, -30.0 / 20.0)), 0.5);
        const std::vector<float> quiet(480, 0.001f); // −60 dBFS
        QCOMPARE(LevelMeter::level(std::span<const float>(quiet)), 0.0);
        QCOMPARE(LevelMeter::smoothed(0.0, 1.0), 0.45); // rises quickly
        QCOMPARE(LevelMeter::smoothed(1.0, 0.0), 0.88); // falls slowly
        QCOMPARE(LevelMeter::agentSmoothed(0.0, 0.2), 0.15);
        QCOMPARE(LevelMeter::agentSmoothed(0.0, 0.9), 0.3); // amplified, capped at 1
    }

    void agentLevelPolling()
    {
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        m_state->setPhase(PelloPhase::Kind::Speaking);
        // The agent's audio level of 0.4 drives the meter while the phase is Speaking.
        m_room->participants = {FakeRoom::participant(u"agent-1"_s, lk::ParticipantKind::Agent, 0.4)};
        m_client->startLevelPolling();
        // Polling every 5 ms raises the smoothed level past 0.9.
        QTRY_VERIFY(m_state->level() > 0.9);
        m_client->stopLevelPolling();
        QVERIFY(!m_client->levelPollingActive());
        // Stopping while the agent speaks resets the level to 0.
        QCOMPARE(m_state->level(), 0.0);

        // While the user talks the microphone owns the level.
        m_state->setPhase(PelloPhase::Kind::Listening);
        m_state->setLevel(0.6);
        m_client->stopLevelPolling();
        // Stopping while the user is listening leaves the microphone's level alone.
        QCOMPARE(m_state->level(), 0.6);
    }
};

QTEST_GUILESS_MAIN(TestVoiceClient)
#include "tst_voiceclient.moc"
