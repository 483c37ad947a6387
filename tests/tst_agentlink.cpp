/*
 * Tests the voice client's agent protocol against an in-process fake room from the test fixture,
 * with a fake screenshot provider standing in for screen capture. Each test gets a fresh client
 * from init(), which is attached to a reset FakeScreenshots. Most tests first go through
 * connectAgent(), which clears the room's call list and log so that only the test's own traffic
 * remains. The tests then drive the client's public calls, or fire room signals (attribute
 * changes, text streams, data packets, RPC handler invocations), and check the recorded calls,
 * streams, settings and PelloState. The order the room log shows is part of what is checked, such
 * as a screenshot stream going out before the RPC that follows it.
 */
#include "agent/AgentProtocol.h"
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "support/RunTask.h"
#include "support/VoiceClientFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Phase = PelloPhase::Kind;

namespace {
// Screenshot provider whose behaviour the tests set through its public fields; the client reads
// these on each call.
class FakeScreenshots : public ScreenshotProvider
{
public:
    // One capture call's arguments, kept so tests can check what the client asked for.
    struct Request
    {
        int maxWidth;
        std::optional<QRectF> screen;
        QList<QList<QPointF>> strokes;
    };
    // Every capture call in order; init() clears it by assigning a fresh FakeScreenshots.
    QList<Request> requests;
    // When set, capture yields no image, which the screenshot method reports as capture_failed.
    bool fails = false;
    // Read by capturePermitted() and by capture itself; false yields no image and the screenshot
    // method reports screen_permission_missing.
    bool permitted = true;
    // Frame returned by lastScreenFrame(); screenshotMethod expects the client to pass it on as
    // the capture's screen.
    std::optional<QRectF> last;

    // Records the request before anything else, so it is counted even when the capture then fails.
    QCoro::Task<std::optional<AgentImage>> capture(int maxWidth, std::optional<QRectF> screen,
                                                   QList<QList<QPointF>> strokes) override
    {
        requests.append({maxWidth, screen, strokes});
        // The 1 ms sleep makes the capture finish on a later event-loop pass, so callers really
        // have to wait for it.
        co_await QCoro::sleepFor(1ms);
        if (fails || !permitted)
            co_return std::nullopt;
        // Fixed six-byte payload at 1440×935. The scale 1440/1512 is what startTurn expects back
        // as the string attribute "0.9523809523809523".
        co_return AgentImage{QByteArray("\xff\xd8jpeg"), 1440, 935, 1440.0 / 1512.0};
    }
    [[nodiscard]] std::optional<QRectF> lastScreenFrame() const override { return last; }
    [[nodiscard]] bool capturePermitted() const override { return permitted; }
};

} // namespace

// The agent protocol over an in-process room: calls, transcripts, agent state, packets, methods.
class TestAgentLink : public QObject, VoiceClientFixture
{
    Q_OBJECT
    std::unique_ptr<VoiceClient> m_client;
    FakeScreenshots m_shots;

    // Connects and then clears the voices and settings traffic the connect produced, so later log
    // and call checks see only the test's own steps.
    void connectAgent()
    {
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        m_room->calls.clear();
        m_room->log.clear();
    }
    // Calls the handler the client registered for the method as if agent-1 invoked it, with a 5 s
    // timeout. It returns "<not registered>" if there is no handler, and "<failed>" if the
    // handler's result carries no response string.
    QString invoke(const QString &method, const QByteArray &payload, const QString &requestId = u"rpc-1"_s)
    {
        const lk::RpcHandler handler = m_room->rpcHandlers.value(method);
        if (!handler)
            return u"<not registered>"_s;
        return runTask(handler(lk::RpcInvocation{requestId, u"agent-1"_s, method, QString::fromUtf8(payload), 5s}))
            .first.value_or(u"<failed>"_s);
    }
    // An unparsable reply gives an empty object, so comparisons against an expected object fail
    // instead of throwing.
    static QJsonObject json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }
    // Emits the agent's state attribute as both the changed map and the full attribute map, as one
    // attribute update from agent-1.
    void agentSays(const QString &state)
    {
        Q_EMIT m_room->participantAttributesChanged(u"agent-1"_s, {{u"lk.agent.state"_s, state}},
                                                    {{u"lk.agent.state"_s, state}});
    }

private Q_SLOTS:
    // The voice is set to Christa before the client exists, so the connect tests can tell a kept
    // voice from a switched one.
    void init()
    {
        resetLink();
        m_settings->setVoice(u"Christa"_s);
        m_client = makeVoiceClient();
        // Assigning in place resets requests and flags while keeping m_shots at the same address.
        m_shots = FakeScreenshots();
        m_client->setScreenshots(&m_shots);
    }

    void cleanup() { m_client.reset(); }

    // On connect the client loads the voice list, then sends its settings to the agent. Each of
    // these is checked, including the RPC timeouts the settings call uses.
    void connectLoadsVoicesThenSendsSettings()
    {
        m_room->responder = [](const FakeRoom::RpcCall &call) {
            return call.method == u"pello.voices"
                       ? u"{\"voices\":[{\"name\":\"Anna\"},{\"name\":\"Christa\",\"description\":\"klar\"}]}"_s
                       : u"{}"_s;
        };
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_room->log, (QStringList{u"rpc:pello.voices"_s, u"rpc:pello.settings"_s}));
        // Christa is in the returned list, so the current voice is kept and the "description"
        // field is stored for the second option.
        QCOMPARE(m_settings->voice(), u"Christa"_s); // still offered: kept
        QCOMPARE(m_settings->voiceNames(), (QStringList{u"Anna"_s, u"Christa"_s}));
        QCOMPARE(m_settings->voiceOptions().at(1).description, u"klar"_s);
        const FakeRoom::RpcCall settings = m_room->calls.at(1);
        QCOMPARE(settings.destination, u"agent-1"_s);
        // The payload carries the voice, the language (here "de") and a speaking rate of 1.0 from
        // the settings.
        QCOMPARE(json(settings.payload),
                 (QJsonObject{{u"voice"_s, u"Christa"_s}, {u"language"_s, u"de"_s}, {u"speakingRate"_s, 1.0}}));
        QCOMPARE(settings.responseTimeout, 3000ms);
        QCOMPARE(settings.maxRoundTrip, 7000ms);
        QCOMPARE(m_state->connection(), PelloConnection(PelloConnection::Kind::Online));
    }

    // The current voice Christa is not offered, so the client switches to the first named entry,
    // Anna. The first entry has no name and is skipped.
    void voiceListWithoutCurrentVoiceSwitches()
    {
        m_room->responder = [](const FakeRoom::RpcCall &call) {
            return call.method == u"pello.voices"
                       ? u"{\"voices\":[{\"description\":\"x\"},{\"name\":\"Anna\"},{\"name\":\"Ben\"}]}"_s
                       : u"{}"_s;
        };
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_settings->voice(), u"Anna"_s);
        // Reading the INI file directly shows that the switch was persisted, not just held in
        // memory.
        QCOMPARE(QSettings(m_dir.filePath(u"s.conf"_s), QSettings::IniFormat).value(u"voice"_s).toString(), u"Anna"_s);
        // The settings sent right after carry the new voice.
        QCOMPARE(json(m_room->calls.last().payload).value(u"voice"_s).toString(), u"Anna"_s);

        // An empty list changes nothing.
        m_room->responder = [](const FakeRoom::RpcCall &) { return u"{\"voices\":[]}"_s; };
        // Only the voice load runs here. An empty list leaves the names from the previous load in
        // place.
        QCOMPARE(runTask(m_client->loadVoices()), QString());
        QCOMPARE(m_settings->voiceNames(), (QStringList{u"Anna"_s, u"Ben"_s}));
    }

    // Starting a turn goes ahead even when the agent's pello.turn.start call fails with a response
    // timeout. The microphone is live, the idle timer is running and a screenshot streams in the
    // background.
    void startTurn()
    {
        connectAgent();
        m_room->responder = [](const FakeRoom::RpcCall &call) -> QString {
            if (call.method == u"pello.turn.start")
                throw lk::RoomError(u"Response timeout"_s, 1502);
            return u"{}"_s;
        };
        QCOMPARE(runTask(m_client->startTurn()), QString()); // a failing start still runs the turn
        QVERIFY(m_state->micLive() && m_room->microphoneEnabled);
        QVERIFY(m_client->idleTimerActive());
        QTRY_COMPARE(m_room->streams.size(), 1); // the screenshot follows in the background
        const auto &shot = m_room->streams.first();
        QCOMPARE(shot.options.topic, u"pello.screen"_s);
        QCOMPARE(shot.options.mimeType, u"image/jpeg"_s);
        QCOMPARE(shot.options.name, u"screen.jpg"_s);
        // The six bytes of the fake image; the stream announces its size up front.
        QCOMPARE(shot.options.totalSize, std::optional<quint64>(6));
        QCOMPARE(
            shot.options.attributes,
            (lk::Attributes{{u"width"_s, u"1440"_s}, {u"height"_s, u"935"_s}, {u"scale"_s, u"0.9523809523809523"_s}}));
        QVERIFY(shot.closed);
        // Without ink, the capture is limited to 1440 pixels wide and gets no screen rectangle.
        QCOMPARE(m_shots.requests.first().maxWidth, 1440);
        QVERIFY(!m_shots.requests.first().screen);
    }

    // What the user waits on after letting go: the picture and the call go while the server still confirms the
    // microphone's unpublish; its capture has stopped before either, and the turn end still waits for it.
    void endTurnDoesNotWaitForTheUnpublishFirst()
    {
        // The room takes 300 ms to confirm the microphone unpublish. The responder records the
        // microphone state at the moment the pello.turn.end RPC arrives.
        connectAgent();
        m_room->microphoneEnabled = true;
        m_room->microphoneOffDelay = 300ms;
        std::optional<std::pair<bool, int>> atCall; // microphone on, unpublishes confirmed
        m_room->responder = [this, &atCall](const FakeRoom::RpcCall &) {
            atCall = {m_room->microphoneEnabled, m_room->microphoneOffsConfirmed};
            return u"{}"_s;
        };
        const Ink ink{{{QPointF(0, 0), QPointF(1, 1)}}, QRectF(0, 0, 1512, 982)};
        QCOMPARE(runTask(m_client->endTurn(ink)), QString());
        QCOMPARE(m_room->log, (QStringList{u"stream:pello.screen"_s, u"rpc:pello.turn.end"_s}));
        QVERIFY(atCall);
        // At the call the microphone is already off but no unpublish is confirmed yet. After
        // endTurn returns, exactly one is, so the turn end waited for it after sending.
        QCOMPARE(atCall->first, false);
        QCOMPARE(atCall->second, 0);
        QCOMPARE(m_room->microphoneOffsConfirmed, 1);
    }

    // Without ink only the RPC goes out, with a 10 s timeout. With ink a screenshot of the ink's
    // strokes and screen goes first. An agent that is gone or absent maps to the NoAgent message.
    void endTurnWithAndWithoutInk()
    {
        connectAgent();
        QCOMPARE(runTask(m_client->endTurn(std::nullopt)), QString());
        QCOMPARE(m_room->log, QStringList{u"rpc:pello.turn.end"_s});
        QCOMPARE(m_room->calls.first().responseTimeout, 10000ms);

        m_room->log.clear();
        const Ink ink{{{QPointF(0, 0), QPointF(1, 1)}}, QRectF(0, 0, 1512, 982)};
        QCOMPARE(runTask(m_client->endTurn(ink)), QString());
        QCOMPARE(m_room->log, (QStringList{u"stream:pello.screen"_s, u"rpc:pello.turn.end"_s}));
        QCOMPARE(m_shots.requests.last().strokes, ink.strokes);
        QCOMPARE(m_shots.requests.last().screen, std::optional(ink.screen));
        // Turn screenshots carry no requestId; only the agent's screenshot method adds one.
        QVERIFY(!m_room->streams.last().options.attributes.contains(u"requestId"_s));

        m_room->responder = [](const FakeRoom::RpcCall &) -> QString {
            throw lk::RoomError(u"Recipient disconnected"_s, 1503);
        };
        QCOMPARE(runTask(m_client->endTurn(std::nullopt)), PelloError::descriptionOf(PelloError::Kind::NoAgent));
        // With no participants the same NoAgent message comes back, whether or not an RPC is
        // attempted.
        m_room->participants.clear();
        QCOMPARE(runTask(m_client->endTurn(std::nullopt)), PelloError::descriptionOf(PelloError::Kind::NoAgent));
    }

    // A typed question sends a screenshot and then the text on the lk.chat topic, without any RPC.
    // The turn record is marked as not spoken.
    void typedQuestion()
    {
        connectAgent();
        m_client->beginTurnRecord(u"Was ist das?"_s, false);
        QCOMPARE(runTask(m_client->send(u"Was ist das?"_s)), QString());
        QCOMPARE(m_room->log, (QStringList{u"stream:pello.screen"_s, u"text:lk.chat"_s}));
        QVERIFY(m_room->calls.isEmpty());
        QCOMPARE(m_room->sentTexts.last(), qMakePair(u"lk.chat"_s, u"Was ist das?"_s));
        QCOMPARE(m_state->history().size(), 1);
        QCOMPARE(m_state->history().first().spoken, false);
    }

    // Dictation start and end toggle dictating() and the live microphone. A failing start still
    // leaves dictating() set until cancelTurn clears it.
    void dictation()
    {
        connectAgent();
        QCOMPARE(runTask(m_client->startDictation()), QString());
        QVERIFY(m_client->dictating() && m_state->micLive());
        m_room->responder = [](const FakeRoom::RpcCall &) { return u"{\"final\":\"x\"}"_s; };
        // endDictation yields both an optional text and an error string.
        const auto [text, error] = runTask(m_client->endDictation());
        QCOMPARE(error, QString());
        QCOMPARE(*text, QString()); // no "text" member: empty, not a failure
        QVERIFY(!m_client->dictating() && !m_state->micLive());

        m_room->responder = [](const FakeRoom::RpcCall &call) -> QString {
            if (call.method == u"pello.dictate.start")
                throw lk::RoomError(u"Application error in method handler"_s, 1500);
            return u"{}"_s;
        };
        // An application error from the agent's handler maps to this German retry message.
        QCOMPARE(runTask(m_client->startDictation()),
                 u"Pello konnte das gerade nicht erledigen. Versuch es gleich noch einmal."_s);
        QVERIFY(m_client->dictating()); // stays set until the dictation is ended or cancelled
        QCOMPARE(runTask(m_client->cancelTurn()), QString());
        QVERIFY(!m_client->dictating());
    }

    // Cancel, stop and applying settings return without error while disconnected, and never open a
    // room or make a call.
    void cancelWithoutConnectionNeverConnects()
    {
        QCOMPARE(runTask(m_client->cancelTurn()), QString());
        QCOMPARE(runTask(m_client->stopSpeaking()), QString());
        QCOMPARE(runTask(m_client->applySettings()), QString());
        QCOMPARE(m_room->connects, 0);
        QVERIFY(m_room->calls.isEmpty());
    }

    // Preview sends the voice and the current language with a 20 s timeout. The tour sends a
    // screenshot first, then an RPC with a 180 s timeout carrying only the language.
    void previewAndTour()
    {
        connectAgent();
        m_settings->setLanguage(u"en"_s);
        QCOMPARE(runTask(m_client->preview(u"Jenny"_s)), QString());
        QCOMPARE(m_room->calls.last().method, u"pello.preview"_s);
        QCOMPARE(json(m_room->calls.last().payload), (QJsonObject{{u"voice"_s, u"Jenny"_s}, {u"language"_s, u"en"_s}}));
        QCOMPARE(m_room->calls.last().responseTimeout, 20000ms);
        m_room->log.clear();
        QCOMPARE(runTask(m_client->startTour()), QString());
        QCOMPARE(m_room->log, (QStringList{u"stream:pello.screen"_s, u"rpc:pello.onboarding.tour"_s}));
        QCOMPARE(m_room->calls.last().responseTimeout, 180000ms);
        QCOMPARE(m_room->calls.last().payload, u"{\"language\":\"en\"}"_s);
    }

    // The agent's transcription chunks are joined into the reply and into the last history entry's
    // answer.
    void replyStreamsIntoHistory()
    {
        connectAgent();
        m_client->beginTurnRecord(u"Frage"_s, true);
        // Chunks "Klick ", "oben ", "links." joined in order give "Klick oben links.".
        m_room->deliverText(u"lk.transcription"_s, u"agent-1"_s, {u"Klick "_s, u"oben "_s, u"links."_s});
        QTRY_COMPARE(m_state->reply(), u"Klick oben links."_s);
        QCOMPARE(m_state->history().last().answer, u"Klick oben links."_s);
        // A late user transcript does not overwrite the question once the answer began.
        m_room->deliverText(u"lk.transcription"_s, u"user"_s, {u"Frage, korrigiert"_s});
        QTRY_COMPARE(m_state->transcript(), u"Frage, korrigiert"_s);
        QCOMPARE(m_state->history().last().question, u"Frage"_s);
        // A second agent stream continues the same reply; one that fails keeps what arrived.
        m_room->deliverText(u"lk.transcription"_s, u"agent-1"_s, {u" Fertig"_s}, {}, true);
        QTRY_COMPARE(m_state->reply(), u"Klick oben links. Fertig"_s);
    }

    // While no answer has started, the user's transcript replaces the provisional question typed
    // into the turn record.
    void transcriptReplacesProvisionalQuestion()
    {
        connectAgent();
        m_client->beginTurnRecord(u"wie lege"_s, true);
        m_room->deliverText(u"lk.transcription"_s, u"user"_s, {u"Wie lege ich "_s, u"eine Rechnung an?"_s});
        QTRY_COMPARE(m_state->history().last().question, u"Wie lege ich eine Rechnung an?"_s);
        m_room->deliverText(u"lk.transcription"_s, u"user"_s, {QString()});
        // Nothing observable changes, so a short wait gives the delivery time to arrive before the
        // check.
        QTest::qWait(20);
        QCOMPARE(m_state->transcript(), u"Wie lege ich eine Rechnung an?"_s); // empty text changes nothing
    }

    // Dictation transcripts arrive per segment id. Each update passes the whole dictated text to
    // onDictationText, with the segments joined in order of their first arrival and the first
    // letter capitalised.
    void dictationSegments()
    {
        connectAgent();
        QStringList typed;
        m_client->onDictationText = [&typed](const QString &text) { typed.append(text); };
        QCOMPARE(runTask(m_client->startDictation()), QString());
        m_state->setPhase(Phase::Dictating);
        auto say = [this](const QString &segment, const QString &text) {
            m_room->deliverText(u"lk.transcription"_s, u"user"_s, {text}, {{u"lk.segment_id"_s, segment}});
        };
        say(u"s1"_s, u"hallo"_s);
        QTRY_COMPARE(typed.size(), 1);
        // An empty segment adds nothing, so the text passed on stays "Hallo".
        say(u"s2"_s, QString());
        QTRY_COMPARE(typed.size(), 2);
        say(u"s3"_s, u"welt"_s);
        QTRY_COMPARE(typed.size(), 3);
        say(u"s1"_s, u"hallo du"_s); // same segment: replaced in place
        QTRY_COMPARE(typed.size(), 4);
        // s1 resent as "hallo du" keeps its place before s3, giving "Hallo du welt" rather than
        // "Hallo welt du".
        QCOMPARE(typed, (QStringList{u"Hallo"_s, u"Hallo"_s, u"Hallo welt"_s, u"Hallo du welt"_s}));
        QCOMPARE(m_state->transcript(), u"Hallo du welt"_s);
    }

    // Each row sets a starting phase, replays agent states in order, and gives the expected phase
    // and whether level polling runs afterwards.
    void agentState_data()
    {
        QTest::addColumn<Phase>("before");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<Phase>("after");
        QTest::addColumn<bool>("polling");
        QTest::newRow("thinking") << Phase::Idle << QStringList{u"thinking"_s} << Phase::Thinking << false;
        QTest::newRow("speaking") << Phase::Thinking << QStringList{u"speaking"_s} << Phase::Speaking << true;
        QTest::newRow("speaking while listening")
            << Phase::Listening << QStringList{u"speaking"_s} << Phase::Listening << true;
        QTest::newRow("thinking overrides dictating")
            << Phase::Dictating << QStringList{u"thinking"_s} << Phase::Thinking << false;
        QTest::newRow("listening first changes nothing")
            << Phase::Thinking << QStringList{u"listening"_s} << Phase::Thinking << false;
        QTest::newRow("speaking then idle")
            << Phase::Thinking << QStringList{u"speaking"_s, u"idle"_s} << Phase::Idle << false;
        QTest::newRow("unknown value counts as idle")
            << Phase::Idle << QStringList{u"thinking"_s, u"initializing"_s} << Phase::Idle << false;
        QTest::newRow("idle keeps a dictation")
            << Phase::Idle << QStringList{u"thinking"_s, u"listening"_s} << Phase::Idle << false;
    }
    // States are fed synchronously through the attribute signal, so the phase can be checked
    // without waiting.
    void agentState()
    {
        QFETCH(Phase, before);
        QFETCH(QStringList, states);
        QFETCH(Phase, after);
        QFETCH(bool, polling);
        connectAgent();
        m_state->setPhase(before);
        for (const QString &state : states)
            agentSays(state);
        QCOMPARE(m_state->phase().kind(), after);
        QCOMPARE(m_client->levelPollingActive(), polling);
    }

    // A failure shown in the phase does not block the agent's next state from replacing it.
    void failedPhaseIsOverwrittenByTheAgent()
    {
        connectAgent();
        m_state->setPhase(PelloPhase::failed(u"x"_s));
        agentSays(u"speaking"_s);
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Speaking));
    }

    // Data packets from agent-1 on the pello topics update points, usage and the turn record.
    // Malformed or off-topic packets are ignored.
    void packets()
    {
        connectAgent();
        QList<AgentProtocol::Point> points;
        m_client->onPoint = [&points](double x, double y, const QString &label) { points.append({x, y, label}); };
        auto packet = [this](const QByteArray &data, const QString &topic) {
            Q_EMIT m_room->dataReceived(data, topic, u"agent-1"_s);
        };
        packet("{\"x\":0.5,\"y\":0.25,\"label\":\"Hier\"}", u"pello.point"_s);
        // Of these four packets only the first counts: a point needs both x and y in an object,
        // and other topics are not treated as points.
        packet("{\"x\":0.5}", u"pello.point"_s);
        packet("[0.5,0.5]", u"pello.point"_s);
        packet("{\"x\":0.1,\"y\":0.2}", u"pello.elsewhere"_s);
        QCOMPARE(points.size(), 1);
        QCOMPARE(points.first().label, u"Hier"_s);

        packet("{\"costUsd\":0.02,\"turns\":7}", u"pello.usage"_s);
        QCOMPARE(m_state->usage().turns, qint64(7));
        // Without a turns field the count goes up by one (7 to 8), while costUsd replaces the
        // previous value instead of adding to it.
        packet("{\"costUsd\":0.03}", u"pello.usage"_s);
        QCOMPARE(m_state->usage().turns, qint64(8));
        QCOMPARE(m_state->usage().costUsd, 0.03);
        packet("not json", u"pello.usage"_s);
        QCOMPARE(m_state->usage().turns, qint64(8));

        // An empty spoken turn disappears; a typed one stays.
        m_client->beginTurnRecord(u"äh"_s, true);
        // The empty-turn packet removes a spoken turn's record and returns the phase from Thinking
        // to Idle.
        m_state->setPhase(Phase::Thinking);
        packet("{}", u"pello.turn.empty"_s);
        QVERIFY(m_state->history().isEmpty());
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        m_client->beginTurnRecord(u"Hallo?"_s, false);
        packet("{}", u"pello.turn.empty"_s);
        QCOMPARE(m_state->history().size(), 1);
    }

    // On connect the client registers 21 RPC handlers. UI and computer calls go to onUI and
    // onComputer, with defaults before those are set and an empty argument object for payloads
    // that are not JSON objects.
    void methods()
    {
        connectAgent();
        QCOMPARE(m_room->rpcHandlers.size(), 21);
        // Before the application installs its computer handler.
        QCOMPARE(json(invoke(u"pello.computer.click"_s, "{\"x\":0.5,\"y\":0.5}")),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"unsupported"_s}}));
        // Without an onUI handler, UI calls answer ok.
        QCOMPARE(json(invoke(u"pello.ui.circle"_s, "{}")), (QJsonObject{{u"ok"_s, true}}));

        QList<QPair<QString, QJsonObject>> seen;
        m_client->onUI = [&seen](QString suffix, QJsonObject arguments) {
            seen.append({suffix, arguments});
            return readyTask(QJsonObject{{u"ok"_s, true}, {u"shown"_s, 1}});
        };
        // The handler is given the method name minus the "pello.ui." prefix, and its reply object
        // is returned as the response.
        QCOMPARE(json(invoke(u"pello.ui.whiteboard.open"_s, "{\"title\":\"Plan\"}")).value(u"shown"_s).toInt(), 1);
        invoke(u"pello.ui.point"_s, "[1,2,3]");
        invoke(u"pello.ui.notify"_s, "kein json");
        QCOMPARE(seen.at(0), qMakePair(u"whiteboard.open"_s, QJsonObject{{u"title"_s, u"Plan"_s}}));
        QCOMPARE(seen.at(1), qMakePair(u"point"_s, QJsonObject()));
        QCOMPARE(seen.at(2), qMakePair(u"notify"_s, QJsonObject()));

        // A computer handler that throws gives a bare {"ok":false} reply rather than a failed
        // call.
        m_client->onComputer = [](QString, QJsonObject) -> QCoro::Task<QJsonObject> {
            throw std::runtime_error("boom");
            co_return QJsonObject();
        };
        QCOMPARE(invoke(u"pello.computer.type"_s, "{}"), u"{\"ok\":false}"_s);
    }

    // The agent's screenshot method streams the image tagged with a request id, then replies with
    // its size. Permission and capture failures are reported without a stream, and a refused
    // stream still counts as success.
    void screenshotMethod()
    {
        connectAgent();
        m_shots.last = QRectF(0, 0, 1512, 982);
        // The capture uses the provider's last screen frame, and the payload's requestId string is
        // used as the stream's tag.
        QCOMPARE(json(invoke(u"pello.computer.screenshot"_s, "{\"requestId\":\"req-7\"}", u"rpc-9"_s)),
                 (QJsonObject{{u"ok"_s, true}, {u"width"_s, 1440}, {u"height"_s, 935}}));
        QCOMPARE(m_room->streams.last().options.attributes.value(u"requestId"_s), u"req-7"_s);
        QVERIFY(m_room->streams.last().closed); // sent before the reply
        QCOMPARE(m_shots.requests.last().screen, m_shots.last);

        // A requestId that is not a string falls back to the RPC's own id.
        invoke(u"pello.computer.screenshot"_s, "{\"requestId\":5}", u"rpc-10"_s);
        QCOMPARE(m_room->streams.last().options.attributes.value(u"requestId"_s), u"rpc-10"_s);

        const qsizetype streams = m_room->streams.size();
        m_shots.permitted = false;
        QCOMPARE(json(invoke(u"pello.computer.screenshot"_s, "{}")),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"screen_permission_missing"_s}}));
        m_shots.permitted = true;
        m_shots.fails = true;
        QCOMPARE(json(invoke(u"pello.computer.screenshot"_s, "{}")),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"capture_failed"_s}}));
        // Neither failure produced a stream.
        QCOMPARE(m_room->streams.size(), streams);

        // A refused stream still reports the image.
        m_shots.fails = false;
        m_room->failStreams = true;
        QCOMPARE(json(invoke(u"pello.computer.screenshot"_s, "{}")).value(u"ok"_s).toBool(), true);
    }

    // An idle disconnect followed by a reconnect leaves the client with the same 21 handlers,
    // still answering.
    void methodsSurviveAnIdleDisconnect()
    {
        connectAgent();
        Q_EMIT m_room->disconnected(u"idle"_s);
        m_room->state = lk::ConnectionState::Disconnected;
        m_room->participants.clear();
        QCOMPARE(runTask(m_client->ensureConnected()), QString());
        QCOMPARE(m_room->rpcHandlers.size(), 21);
        QCOMPARE(json(invoke(u"pello.ui.clear"_s, "{}")), (QJsonObject{{u"ok"_s, true}}));
    }
};

QTEST_GUILESS_MAIN(TestAgentLink)
#include "tst_agentlink.moc"
