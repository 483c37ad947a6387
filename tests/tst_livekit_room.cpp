// LiveKitRoom against a real LiveKit server and the scripted agent, all on loopback.
#include "LiveKitRig.h"
#include "livekit/FfiClient.h"
#include "livekit/LiveKitRoom.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The identity in every token this test mints; checked as localIdentity and as the sender the
// agent reports.
const QString userIdentity = u"pello-user"_s;

// Runs a task to its end while the event loop spins; unlike QCoro::waitFor it hands exceptions on.
template<typename T>
T sync(QCoro::Task<T> task, std::chrono::milliseconds timeout = 20s)
{
    // Shared by the waiting loop and the wrapper coroutine. A shared_ptr keeps it alive if the
    // wait times out and returns while the coroutine is still suspended.
    struct State
    {
        // std::optional<void> is not allowed, so a void task stores an unused bool instead.
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    // Called at once with the task and state as by-value parameters, so both live in the coroutine
    // frame. Its own Task<> is not kept; completion is seen through `done`.
    [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                s->value = co_await std::move(t);
        } catch (...) {
            // Every exception is caught here, so none escapes the coroutine; it is passed to the
            // caller below.
            s->error = std::current_exception();
        }
        s->done = true;
    }(std::move(task), state);
    // Spins the event loop until done or the timeout; a timeout throws std::runtime_error, which
    // roomErrorOf does not catch.
    if (!QTest::qWaitFor([&] { return state->done; }, int(timeout.count())))
        throw std::runtime_error("timed out");
    // A task that failed rethrows in the caller, so a RoomError reaches roomErrorOf and anything
    // else fails the test.
    if (state->error)
        std::rethrow_exception(state->error);
    // Only reached after success, so the optional holds a value here.
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// nullopt means the call returned normally. Only lk::RoomError is caught; any other exception
// propagates.
std::optional<lk::RoomError> roomErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const lk::RoomError &error) {
        return error;
    }
    return std::nullopt;
}

// Linear search by identity; returns a copy of the first match, or nullopt if nobody with that
// identity is present.
std::optional<lk::RemoteParticipant> participant(const lk::Room &room, const QString &identity)
{
    for (const lk::RemoteParticipant &p : room.remoteParticipants()) {
        if (p.identity == identity)
            return p;
    }
    return std::nullopt;
}

// The microphone tracks the agent sees `identity` publish now.
int microphoneTracks(rig::ScriptedAgent &agent, const QString &identity)
{
    // -1 when the agent gives no answer, so a wait for 0 tracks cannot pass on a missing reply.
    const auto done = agent.request({{u"cmd"_s, u"participants"_s}});
    if (!done)
        return -1;
    // Each SOURCE_MICROPHONE comparison adds its bool as 0 or 1.
    int tracks = 0;
    for (const QJsonValue &participant : done->value(u"participants"_s).toArray()) {
        if (participant[u"identity"_s].toString() != identity)
            continue;
        for (const QJsonValue &track : participant[u"tracks"_s].toArray())
            tracks += track[u"source"_s].toString() == u"SOURCE_MICROPHONE";
    }
    return tracks;
}

// A random 64-bit number in base 36 gives each test its own room on the shared server.
QString uniqueRoom()
{
    return u"room-"_s + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// One room on a server with the scripted agent in it; the room joins on connect().
struct Meeting
{
    // Must be filled in before startAgent() or token() is used; both read it.
    rig::ServerInfo server;
    // Evaluated for each Meeting, so two meetings never share a room name.
    QString name = uniqueRoom();
    rig::ScriptedAgent agent;
    // Heap-allocated, so a test can destroy the room early through reset().
    std::unique_ptr<lk::LiveKitRoom> room = std::make_unique<lk::LiveKitRoom>();

    bool startAgent(QHash<QString, QString> attributes = {})
    {
        // waitReady() runs only if start() succeeded.
        return agent.start({.server = server, .room = name, .attributes = std::move(attributes)}) && agent.waitReady();
    }
    QString token() const
    {
        return rig::mintToken(server.key, server.secret, {.identity = userIdentity, .room = name});
    }
    // Blocks through sync(); a rejected connection throws out of the test.
    void connect() { sync(room->connect(server.url, token())); }
};

} // namespace

// Each test builds its own meeting, and thus its own room, on the shared server. The server tests
// start their own server because they kill it.
class TestLiveKitRoom : public QObject
{
    Q_OBJECT

    std::optional<rig::ServerInfo> m_server;

    // Everything here needs the shared server; a meeting with the agent present unless told otherwise.
    std::unique_ptr<Meeting> meeting(QHash<QString, QString> agentAttributes = {})
    {
        // An agent that fails to start only logs its stderr, so the test goes on and its later
        // checks show the failure.
        auto m = std::make_unique<Meeting>();
        m->server = *m_server;
        if (!m->startAgent(std::move(agentAttributes)))
            qWarning() << "agent did not start:" << m->agent.stderrLog();
        return m;
    }

private Q_SLOTS:
    // m_server is dereferenced without a check in every test, so with no shared server the whole
    // case is skipped here.
    void initTestCase()
    {
        m_server = rig::sharedServer();
        if (!m_server)
            QSKIP("needs the LiveKit server of ./pello test");
    }

    // The agent is already in the room when we connect, so it must be listed right after connect()
    // returns.
    void connectSeesAgent()
    {
        auto m = meeting({{u"role"_s, u"scripted"_s}});
        QSignalSpy states(m->room.get(), &lk::Room::connectionStateChanged);
        QSignalSpy disconnected(m->room.get(), &lk::Room::disconnected);
        m->connect();
        QCOMPARE(m->room->connectionState(), lk::ConnectionState::Connected);
        QCOMPARE(m->room->localIdentity(), userIdentity);
        const QList<lk::RemoteParticipant> present = m->room->remoteParticipants();
        QCOMPARE(present.size(), 1);
        QCOMPARE(present[0].identity, u"agent"_s);
        QCOMPARE(present[0].kind, lk::ParticipantKind::Agent);
        QCOMPARE(present[0].attributes.value(u"role"_s), u"scripted"_s);

        // A second participant joins after us and keeps join order; it leaves again.
        rig::ScriptedAgent second;
        QSignalSpy joined(m->room.get(), &lk::Room::participantConnected);
        // agentKind false makes the second participant Standard, as checked below.
        QVERIFY(second.start({.server = m->server, .room = m->name, .identity = u"second"_s, .agentKind = false}));
        // Joining can take a while on the server, hence 20 s instead of the default wait.
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, 20000);
        QCOMPARE(m->room->remoteParticipants().size(), 2);
        QCOMPARE(m->room->remoteParticipants()[1].identity, u"second"_s);
        QCOMPARE(m->room->remoteParticipants()[1].kind, lk::ParticipantKind::Standard);
        QSignalSpy left(m->room.get(), &lk::Room::participantDisconnected);
        QVERIFY(second.quit());
        QTRY_COMPARE(left.size(), 1);
        QCOMPARE(m->room->remoteParticipants().size(), 1);

        sync(m->room->disconnect());
        QCOMPARE(m->room->connectionState(), lk::ConnectionState::Disconnected);
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(m->room->remoteParticipants().isEmpty());
        // Exactly three state changes over the session: Connecting, Connected, then Disconnected
        // after the leave.
        QCOMPARE(states.size(), 3);
        QCOMPARE(states[0][0].value<lk::ConnectionState>(), lk::ConnectionState::Connecting);
        QCOMPARE(states[1][0].value<lk::ConnectionState>(), lk::ConnectionState::Connected);
        QCOMPARE(states[2][0].value<lk::ConnectionState>(), lk::ConnectionState::Disconnected);
    }

    // A request the library never answers fails by itself instead of holding its caller for good.
    void unansweredRequestTimesOut()
    {
        // Talks to the client directly, without a room, to wait on an answer nobody sends.
        const auto ffi = lk::FfiClient::acquire();
        auto waiting = [](std::shared_ptr<lk::FfiClient> client) -> QCoro::Task<> {
            // The largest id is used as one that no request has, and the wait is capped at 50 ms.
            co_await client->callback(std::numeric_limits<quint64>::max(), 50ms); // an id nothing answers
        }(ffi);
        // sync allows 5 s, far beyond 50 ms, so a RoomError of kind TimedOut must come from the
        // client itself.
        const auto error = roomErrorOf([&] { sync(std::move(waiting), 5s); });
        QVERIFY(error);
        QCOMPARE(error->kind(), lk::RoomError::Kind::TimedOut);
    }

    void connectRejected()
    {
        lk::LiveKitRoom room;
        // Signed with the wrong secret, so the server has to reject the join.
        const QString forged =
            rig::mintToken(m_server->key, u"not-the-secret"_s, {.identity = userIdentity, .room = uniqueRoom()});
        // Any RoomError will do; the check that matters is that the room ends up Disconnected, not
        // stuck mid-connect.
        const auto error = roomErrorOf([&] { sync(room.connect(m_server->url, forged), 30s); });
        QVERIFY(error);
        QCOMPARE(room.connectionState(), lk::ConnectionState::Disconnected);
    }

    // code 0 means the call must succeed with `reply`; any other code is the RoomError code the
    // call must fail with.
    void rpcToAgent_data()
    {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("reply") << QJsonObject{{u"reply"_s, u"{\"ok\":true}"_s}} << u"pello.ping"_s << u"{\"ok\":true}"_s
                               << 0 << QString();
        QTest::newRow("error code crosses")
            << QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, 1601}, {u"message"_s, u"kaputt"_s}}}} << u"pello.ping"_s
            << QString() << 1601 << u"kaputt"_s;
        // The agent only registers pello.ping, so calling pello.nothing must fail with 1400.
        QTest::newRow("unknown method") << QJsonObject{{u"reply"_s, u"{}"_s}} << u"pello.nothing"_s << QString() << 1400
                                        << QString();
    }

    void rpcToAgent()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QString, method);
        QFETCH(QString, reply);
        QFETCH(int, code);
        QFETCH(QString, message);
        auto m = meeting();
        // The method name is fixed whatever the row; the row's own method decides whether the call
        // hits it.
        script.insert(u"cmd"_s, u"register_rpc"_s);
        script.insert(u"method"_s, u"pello.ping"_s);
        QVERIFY(m->agent.request(script)->value(u"ok"_s).toBool());
        m->connect();

        std::optional<QString> answer;
        const auto error =
            roomErrorOf([&] { answer = sync(m->room->performRpc(u"agent"_s, method, u"{\"n\":7}"_s, 5s, 2s)); });
        if (code == 0) {
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
            QCOMPARE(*answer, reply);
            // The agent also confirms it received the exact payload that was sent.
            QCOMPARE(m->agent.waitFor(u"rpc_invoked"_s)->value(u"payload"_s).toString(), u"{\"n\":7}"_s);
        } else {
            QVERIFY(error);
            QCOMPARE(error->code(), code);
            if (!message.isEmpty())
                QCOMPARE(error->message(), message);
        }
    }

    // Handlers registered once answer the agent in every session of the room, errors included.
    void rpcFromAgentSurvivesReconnect()
    {
        auto m = meeting();
        // Registered before the first connect; the 5 ms sleep makes the answer come back
        // asynchronously.
        m->room->registerRpcMethod(u"pello.greet"_s, [](lk::RpcInvocation call) -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(5ms);
            if (call.payload == u"bad"_s)
                throw lk::RoomError(u"bad input"_s);
            co_return u"hi "_s + call.callerIdentity + u" "_s + call.payload;
        });
        // Two sessions with the same registration show that the handler outlives a disconnect.
        for (int session = 0; session < 2; ++session) {
            m->connect();
            const auto good = m->agent.performRpc(userIdentity, u"pello.greet"_s, u"x"_s);
            QVERIFY(good);
            QVERIFY2(good->value(u"ok"_s).toBool(), qPrintable(good->value(u"message"_s).toString()));
            QCOMPARE(good->value(u"response"_s).toString(), u"hi agent x"_s);
            const auto bad = m->agent.performRpc(userIdentity, u"pello.greet"_s, u"bad"_s);
            QVERIFY(bad);
            QCOMPARE(bad->value(u"ok"_s).toBool(), false);
            QCOMPARE(bad->value(u"code"_s).toInt(), 1500);
            QCOMPARE(bad->value(u"message"_s).toString(), u"bad input"_s);
            sync(m->room->disconnect());
        }
    }

    void textStreamsBothWays()
    {
        auto m = meeting();
        struct Received
        {
            lk::TextStreamInfo info;
            QStringList chunks;
            QString all;
        };
        // Shared with the readers, which may still be reading when the test ends.
        const auto received = std::make_shared<QList<Received>>();
        m->room->registerTextStreamHandler(u"lk.transcription"_s, [received](std::shared_ptr<lk::TextStreamReader> r) {
            // Reader and result list are by-value parameters, so they stay alive in the frame
            // across the awaits after the handler returns.
            [](std::shared_ptr<lk::TextStreamReader> reader, std::shared_ptr<QList<Received>> out) -> QCoro::Task<> {
                Received got{reader->info(), {}, {}};
                // The sender picks the reading style: "read"="all" collects the whole text at
                // once, otherwise each chunk is kept separately.
                if (got.info.attributes.value(u"read"_s) == u"all"_s)
                    got.all = co_await reader->readAll();
                else
                    co_await reader->readIncremental([&got](const QString &chunk) { got.chunks << chunk; });
                out->append(got);
            }(r, received);
        });
        m->connect();

        const QStringList chunks{u"Hal"_s, u"lo, "_s, u"Wélt 👋"_s};
        QVERIFY(m->agent.sendText(u"lk.transcription"_s, chunks, {{u"lk.segment_id"_s, u"s1"_s}}, 20)
                    ->value(u"ok"_s)
                    .toBool());
        QTRY_COMPARE(received->size(), 1);
        // Incremental reading must hand over the chunks exactly as they were sent, multi-byte
        // characters included.
        QCOMPARE((*received)[0].chunks, chunks);
        QCOMPARE((*received)[0].info.topic, u"lk.transcription"_s);
        QCOMPARE((*received)[0].info.senderIdentity, u"agent"_s);
        QCOMPARE((*received)[0].info.attributes.value(u"lk.segment_id"_s), u"s1"_s);

        QVERIFY(m->agent.sendText(u"lk.transcription"_s, chunks, {{u"read"_s, u"all"_s}})->value(u"ok"_s).toBool());
        QTRY_COMPARE(received->size(), 2);
        // readAll gives the concatenation, "Hallo, Wélt 👋".
        QCOMPARE((*received)[1].all, chunks.join(QString()));

        sync(m->room->sendText(u"Wie spät ist es?"_s, u"lk.chat"_s));
        const auto text = m->agent.waitFor(u"text_stream"_s);
        QVERIFY(text);
        QCOMPARE(text->value(u"topic"_s).toString(), u"lk.chat"_s);
        QCOMPARE(text->value(u"text"_s).toString(), u"Wie spät ist es?"_s);
        QCOMPARE(text->value(u"sender"_s).toString(), userIdentity);
    }

    void byteStreamArrivesIntact()
    {
        auto m = meeting();
        m->connect();
        // 300000 bytes from a generator seeded with 7, so every run sends the same data.
        QByteArray image(300'000, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &byte : image)
            byte = char(generator.bounded(256));
        const lk::Attributes attributes{{u"width"_s, u"1440"_s}, {u"height"_s, u"935"_s}};
        // The total size is declared before any bytes are written.
        auto writer = sync(m->room->openByteStream({.topic = u"pello.screen"_s,
                                                    .mimeType = u"image/jpeg"_s,
                                                    .name = u"screen.jpg"_s,
                                                    .totalSize = quint64(image.size()),
                                                    .attributes = attributes}));
        // Written in two unequal parts, 100000 and 200000 bytes, to check that pieces join up in
        // order.
        sync(writer->write(image.left(100'000)));
        sync(writer->write(image.mid(100'000)));
        sync(writer->close());

        const auto stream = m->agent.waitFor(u"byte_stream"_s);
        QVERIFY(stream);
        QCOMPARE(stream->value(u"topic"_s).toString(), u"pello.screen"_s);
        QCOMPARE(stream->value(u"name"_s).toString(), u"screen.jpg"_s);
        QCOMPARE(stream->value(u"mime_type"_s).toString(), u"image/jpeg"_s);
        QCOMPARE(stream->value(u"size"_s).toInt(), image.size());
        QCOMPARE(stream->value(u"sender"_s).toString(), userIdentity);
        const QJsonObject got = stream->value(u"attributes"_s).toObject();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            QCOMPARE(got.value(it.key()).toString(), it.value());
        QFile file(stream->value(u"path"_s).toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The agent saved the stream to a file; its bytes must equal the original exactly.
        QVERIFY(file.readAll() == image);
    }

    void dataPacketAndAttributes()
    {
        auto m = meeting({{u"lk.agent.state"_s, u"listening"_s}});
        m->connect();
        // Signal arguments are payload, topic and sender identity, in that order.
        QSignalSpy data(m->room.get(), &lk::Room::dataReceived);
        QVERIFY(m->agent.publishData(u"pello.state"_s, "{\"phase\":\"thinking\"}")->value(u"ok"_s).toBool());
        QTRY_COMPARE(data.size(), 1);
        QCOMPARE(data[0][0].toByteArray(), QByteArray("{\"phase\":\"thinking\"}"));
        QCOMPARE(data[0][1].toString(), u"pello.state"_s);
        QCOMPARE(data[0][2].toString(), u"agent"_s);

        QSignalSpy changes(m->room.get(), &lk::Room::participantAttributesChanged);
        QVERIFY(m->agent.setAttributes({{u"lk.agent.state"_s, u"speaking"_s}})->value(u"ok"_s).toBool());
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].toString(), u"agent"_s);
        // Argument 2 holds the changed attributes; the room's copy of the participant must show
        // the new value too.
        QCOMPARE(changes[0][2].value<lk::Attributes>(), (lk::Attributes{{u"lk.agent.state"_s, u"speaking"_s}}));
        QCOMPARE(participant(*m->room, u"agent"_s)->attributes.value(u"lk.agent.state"_s), u"speaking"_s);
    }

    // Speech fed into the test sound server's pipe source goes through our capture to the agent.
    void microphoneReachesAgent()
    {
        const QString fifo = qEnvironmentVariable("PELLO_TEST_MIC_FIFO");
        // The pipe's path comes from the environment; without it the sound server is absent and
        // the test is skipped.
        if (fifo.isEmpty())
            QSKIP("needs the sound server of ./pello test");
        // Qt 6.4 marks no PulseAudio source as default and takes the first one, so the silent source
        // makes way for the pipe while this test runs.
        QCOMPARE(QProcess::execute(u"pactl"_s, {u"unload-module"_s, u"module-null-source"_s}), 0);
        // Restores the silent source even when a check below ends the test early.
        const auto restore = qScopeGuard([] {
            QProcess::execute(u"pactl"_s, {u"load-module"_s, u"module-null-source"_s, u"source_name=pello_silence"_s});
        });
        QTemporaryDir dir;
        const QString speech = dir.filePath(u"speech.wav"_s);
        QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-w"_s, speech, u"Hello Pello, this is a microphone test."_s}), 0);
        // Raw 48 kHz mono s16le into the pipe, repeated so capture never runs dry during the test.
        QProcess feeder;
        // sox writes into the FIFO the sound server reads as its pipe source.
        feeder.setStandardOutputFile(fifo);
        feeder.start(u"sox"_s, {speech, u"-t"_s, u"raw"_s, u"-r"_s, u"48000"_s, u"-c"_s, u"1"_s, u"-b"_s, u"16"_s,
                                u"-e"_s, u"signed"_s, u"-"_s, u"repeat"_s, u"20"_s});
        QVERIFY(feeder.waitForStarted());

        auto m = meeting();
        m->connect();
        qsizetype loudBuffers = 0;
        m->room->setMicrophoneRenderer([&loudBuffers](std::span<const qint16> samples) {
            // Each capture callback carries 480 samples, which at 48 kHz is 10 ms of audio.
            QCOMPARE(samples.size(), size_t(480));
            // A buffer counts as loud if any sample exceeds 1000 in magnitude, which silence would
            // not.
            if (std::any_of(samples.begin(), samples.end(), [](qint16 s) { return std::abs(s) > 1000; }))
                ++loudBuffers;
        });
        QVERIFY(sync(m->room->setMicrophoneEnabled(true)));
        QVERIFY(m->agent.waitFor(u"track_subscribed"_s));
        double heard = 0;
        (void)QTest::qWaitFor(
            [&] {
                // Keeps the highest level the agent reports until it passes 0.02 or 10 s have
                // gone.
                heard = std::max(heard, m->agent.audioLevel(300).value_or(0));
                return heard > 0.02;
            },
            10000);
        QVERIFY2(heard > 0.02, qPrintable(u"agent heard rms %1, loud buffers %2"_s.arg(heard).arg(loudBuffers)));
        QVERIFY(loudBuffers > 10);

        // The returned bool is expected to say whether the microphone ends up on, so switching it
        // off returns false.
        QVERIFY(!sync(m->room->setMicrophoneEnabled(false)));
        const qsizetype afterOff = loudBuffers;
        // No loud buffer may arrive after the switch-off, so capture has stopped.
        QTest::qWait(300);
        QCOMPARE(loudBuffers, afterOff);
        // A missing answer counts as 1, so only a real silence reading passes.
        QTRY_VERIFY_WITH_TIMEOUT(m->agent.audioLevel(300).value_or(1) < 0.001, 5000);
        feeder.kill();
        feeder.waitForFinished();
    }

    // Switched off while it is still being published, the microphone does not appear on the server once the
    // publishing completes; switching it on again publishes exactly one track.
    void microphoneOffWhilePublishing()
    {
        auto m = meeting();
        m->connect();
        // Started but not awaited yet, so the switch-off below overtakes the publish still in
        // progress.
        QCoro::Task<bool> publishing = m->room->setMicrophoneEnabled(true);
        QVERIFY(!sync(m->room->setMicrophoneEnabled(false)));
        QVERIFY(!sync(std::move(publishing))); // completed, but no longer wanted
        // Had it stayed, the agent would subscribe to it now.
        (void)m->agent.waitFor(u"track_subscribed"_s, {}, 2s);
        QTRY_COMPARE(microphoneTracks(m->agent, userIdentity), 0);

        // A fresh switch-on afterwards must yield one track, not one plus a leftover.
        QVERIFY(sync(m->room->setMicrophoneEnabled(true)));
        QTRY_COMPARE(microphoneTracks(m->agent, userIdentity), 1);
        QVERIFY(!sync(m->room->setMicrophoneEnabled(false)));
        QTRY_COMPARE(microphoneTracks(m->agent, userIdentity), 0);
    }

    // The agent's voice plays here and moves its level up while it speaks, back to 0 after.
    void agentVoiceLevel()
    {
        auto m = meeting();
        m->connect();
        // Zero before the agent speaks, so any level above it comes from the speech below.
        QCOMPARE(participant(*m->room, u"agent"_s)->audioLevel, 0.0);
        double peak = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (const auto agent = participant(*m->room, u"agent"_s))
                peak = std::max(peak, agent->audioLevel);
        });
        // Polls every 10 ms and keeps the peak, since the level drops once speech stops.
        sampler.start(10);
        const int id = m->agent.send({{u"cmd"_s, u"speak"_s}, {u"text"_s, u"Hallo, ich bin der Agent."_s}});
        const auto done = m->agent.waitDone(id, 30s);
        QVERIFY(done && done->value(u"ok"_s).toBool());
        QVERIFY2(peak > 0.02, qPrintable(u"peak level %1"_s.arg(peak)));
        // The level must fall back to 0 within 3 s after the speech ends.
        QTRY_COMPARE_WITH_TIMEOUT(participant(*m->room, u"agent"_s)->audioLevel, 0.0, 3000);
    }

    // Pending work of a room that goes away ends quietly.
    void destroyedWhilePending()
    {
        auto m = meeting();
        // The 300 ms delay keeps the RPC pending when the room is destroyed.
        QVERIFY(m->agent
                    .request({{u"cmd"_s, u"register_rpc"_s},
                              {u"method"_s, u"pello.slow"_s},
                              {u"reply"_s, u"{}"_s},
                              {u"delay_ms"_s, 300}})
                    ->value(u"ok"_s)
                    .toBool());
        m->connect();
        const auto agentSees = [&m] {
            return m->agent.request({{u"cmd"_s, u"participants"_s}})->value(u"participants"_s).toArray().size();
        };
        // Wait until the agent sees us, so the leave measured below is ours.
        QTRY_COMPARE(agentSees(), 1);
        // Both tasks are started and dropped unawaited; the room is then destroyed with them still
        // pending.
        m->room->performRpc(u"agent"_s, u"pello.slow"_s, u"{}"_s, 5s, 2s);
        m->room->setMicrophoneEnabled(true);
        m->room.reset();
        // The room left the server although nobody awaited the leave.
        QTRY_COMPARE_WITH_TIMEOUT(agentSees(), 0, 10000);

        // A connect left running is destroyed before it finishes.
        auto connecting = std::make_unique<lk::LiveKitRoom>();
        connecting->connect(m->server.url, m->token());
        connecting.reset();
        // Gives late completions of the abandoned work a second to arrive while the test still
        // runs.
        QTest::qWait(1000);
    }

    // A server that restarts loses the room; the library joins it again, and the microphone that was on is
    // on there again: once, and switching it off takes it away.
    void microphoneRepublishedAfterReconnect()
    {
        // A private server, not the shared one, since this test kills it.
        rig::LiveKitServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Meeting m;
        m.server = server.info();
        QVERIFY(m.startAgent());
        m.connect();
        QVERIFY(sync(m.room->setMicrophoneEnabled(true)));
        QTRY_COMPARE_WITH_TIMEOUT(microphoneTracks(m.agent, userIdentity), 1, 10000);

        server.kill();
        // Killing the server must first move the room to Reconnecting, not straight to
        // Disconnected.
        QTRY_COMPARE_WITH_TIMEOUT(m.room->connectionState(), lk::ConnectionState::Reconnecting, 5000);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(m.room->connectionState(), lk::ConnectionState::Connected, 30000);
        // The agent lost the room as well and joins it again by itself.
        QTRY_COMPARE_WITH_TIMEOUT(microphoneTracks(m.agent, userIdentity), 1, 20000);
        // The track count is checked again after a second, so a duplicate publication would be
        // counted.
        QTest::qWait(1000); // a second publication would show up now
        QCOMPARE(microphoneTracks(m.agent, userIdentity), 1);

        // After the reconnect, switching off must still remove the publication.
        QVERIFY(!sync(m.room->setMicrophoneEnabled(false)));
        QTRY_COMPARE_WITH_TIMEOUT(microphoneTracks(m.agent, userIdentity), 0, 5000);
    }

    // A server that vanishes ends the session: `disconnected` and state Disconnected.
    void serverKilled()
    {
        // A private server again; the shared one must outlive this test.
        rig::LiveKitServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Meeting m;
        m.server = server.info();
        QVERIFY(m.startAgent());
        m.connect();
        QSignalSpy disconnected(m.room.get(), &lk::Room::disconnected);
        server.kill();
        // The library retries for about 20 s before it gives up; meanwhile the room is not "connected".
        QTRY_COMPARE_WITH_TIMEOUT(m.room->connectionState(), lk::ConnectionState::Reconnecting, 5000);
        // Up to 60 s, well past the library's retries, before it reports the disconnect.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 60000);
        QCOMPARE(m.room->connectionState(), lk::ConnectionState::Disconnected);
        QVERIFY(m.room->remoteParticipants().isEmpty());
        // The signal must not fire a second time after the final state.
        QTest::qWait(200);
        QCOMPARE(disconnected.size(), 1);
    }
};

// No QGuiApplication; the room and the rig run on a plain core application.
QTEST_GUILESS_MAIN(TestLiveKitRoom)
#include "tst_livekit_room.moc"
