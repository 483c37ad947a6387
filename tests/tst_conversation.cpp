/*
 * Drives Conversation through press-and-release turns, dictation, typed questions, stop and abort
 * over the fixture's in-process room. Fakes stand in for the ink overlay, computer stop, sounds,
 * dictation output and permissions, and each one records the calls it gets. setUp builds fresh
 * fakes and a new Conversation for every test, and init first deletes the history file. The tests
 * check the shared state (phase, notice, history, microphone), the RPC method names the room
 * logged, and the chat file read back through ChatArchive. Failures reset after 150 ms; limit
 * failures stay shown longer.
 */
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "conversation/ChatArchive.h"
#include "conversation/Conversation.h"
#include "platform/PermissionService.h"
#include "support/RunTask.h"
#include "support/VoiceClientFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Phase = PelloPhase::Kind;

namespace {
// Records the order of calls so tests can check that ink begins with a press and ends with its
// release or abort.
struct FakeOverlay : InkOverlay
{
    QStringList calls;
    std::optional<Ink> ink;
    void beginInk() override { calls << u"beginInk"_s; }
    std::optional<Ink> endInk() override
    {
        calls << u"endInk"_s;
        // The stored ink is handed out once; a second endInk gets nothing.
        return std::exchange(ink, std::nullopt);
    }
    void clear() override { calls << u"clear"_s; }
};

struct FakeComputer : ComputerStop
{
    // Stays empty until Conversation calls it, so tests can tell "never called" apart from false.
    std::optional<bool> stopped;
    void setStopped(bool s) override { stopped = s; }
};

struct FakeSounds : SoundPlayer
{
    QStringList played;
    void play(const QString &name) override { played << name; }
};

struct FakeDictation : DictationOutput
{
    QStringList shown;
    QStringList inserted;
    int resets = 0;
    int stops = 0;
    // When false, insert reports that pasting failed, which sends dictation down its failure path.
    bool pasteWorks = true;
    void resetTyped() override { ++resets; }
    void stopTyping() override { ++stops; }
    // Always false, so Conversation never sees typing still in progress.
    [[nodiscard]] bool isTyping() const override { return false; }
    void show(const QString &text) override { shown << text; }
    bool insert(const QString &text) override
    {
        inserted << text;
        return pasteWorks;
    }
};

struct FakePermissions : platform::PermissionService
{
    bool accessibility = true;
    QList<Permission> requested;
    [[nodiscard]] Status status(Permission p) const override
    {
        // Only Accessibility can be denied, and only when the field is cleared; every other
        // permission is authorized.
        return p == Permission::Accessibility && !accessibility ? Status::Denied : Status::Authorized;
    }
    bool request(Permission p) override
    {
        requested << p;
        // Records the request and then reports the current status, so a denied permission stays
        // denied.
        return isGranted(p);
    }
    bool openSystemSettings(Permission) override { return false; }
};

// What the notch shows when the room cannot be reached.
const QString connectFailedText = u"Pello erreicht den Sprachdienst gerade nicht. Versuch es gleich noch einmal."_s;

class LimitError : public UserFacingError
{
public:
    // limitReached makes Conversation show its own title and hold the failure longer than the
    // ordinary 150 ms.
    LimitError()
        : UserFacingError(u"Dein Kontingent für diesen Monat ist aufgebraucht. Mit Pro geht es weiter."_s)
    {
    }
    [[nodiscard]] bool limitReached() const override { return true; }
};
} // namespace

// The user's side of turns, dictations and typed questions over an in-process room.
class TestConversation : public QObject, VoiceClientFixture
{
    Q_OBJECT
    FakePermissions m_permissions;
    FakeSounds m_sounds;
    FakeDictation m_dictation;
    FakeOverlay m_overlay;
    FakeComputer m_computer;
    std::unique_ptr<Conversation> m_conversation;

    QString historyPath() const { return m_dir.filePath(u"chat.json"_s); }
    QStringList rpcMethods() const
    {
        QStringList methods;
        // Method names are collected in the order the room received them.
        for (const auto &call : m_room->calls)
            methods << call.method;
        return methods;
    }
    // Lets queued work run before a test checks that nothing happened.
    void settle() { QTest::qWait(30); }
    // The agent is present, so cancel and stop calls reach it.
    void connectFirst()
    {
        // runTask waits for the connect; an empty string means success. The log is cleared so
        // later checks see only calls made by the gesture under test.
        QCOMPARE(runTask(m_conversation->voice().ensureConnected()), QString());
        m_room->calls.clear();
    }
    void setUp(bool freshHistory)
    {
        if (freshHistory)
            QFile::remove(historyPath());
        resetLink();
        m_settings->setPlaySounds(true);
        m_settings->setKeepHistory(true);
        VoiceClient::Timing timing = quickTiming();
        timing.agentChecks = 5;
        auto voice = makeVoiceClient(timing);
        // The fakes persist as members, so they are reset by assignment. This happens before the
        // Conversation is built, because it receives them by reference.
        m_permissions = FakePermissions();
        m_sounds = FakeSounds();
        m_dictation = FakeDictation();
        m_overlay = FakeOverlay();
        m_computer = FakeComputer();
        m_conversation =
            std::make_unique<Conversation>(*m_state, *m_settings, std::move(voice), m_permissions, m_sounds,
                                           m_dictation, historyPath(), Conversation::Timing{150ms, 900ms});
        m_conversation->setOverlay(&m_overlay);
        m_conversation->setComputer(&m_computer);
    }

private Q_SLOTS:
    void init() { setUp(true); }
    // Destroying the controller here ensures no task from the last test runs into the next setUp.
    void cleanup() { m_conversation.reset(); }

    void spokenTurn()
    {
        m_state->setPhase(PelloPhase::failed(u"alt"_s));
        // The press also un-stops the computer and plays the start sound.
        m_conversation->begin(); // a press replaces a failure at once
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Listening));
        QCOMPARE(m_computer.stopped, std::optional(false));
        QCOMPARE(m_sounds.played, QStringList{u"Tink"_s});
        m_state->setTranscript(u"Wo ist der Knopf?"_s);
        // The overlay holds ink, so the release's endInk returns it along with the turn.
        m_overlay.ink = Ink{{{QPointF(0.1, 0.1), QPointF(0.5, 0.5)}}, QRectF(0, 0, 1512, 982)};
        m_conversation->end();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Thinking));
        QCOMPARE(m_sounds.played, (QStringList{u"Tink"_s, u"Pop"_s}));
        QCOMPARE(m_state->history().size(), 1);
        QCOMPARE(m_state->history().first().question, u"Wo ist der Knopf?"_s);
        QTRY_VERIFY(QFile::exists(historyPath()));
        // The end is sent only after the start completed.
        QCOMPARE(rpcMethods().filter(u"pello.turn"_s), (QStringList{u"pello.turn.start"_s, u"pello.turn.end"_s}));
        QCOMPARE(m_overlay.calls, (QStringList{u"beginInk"_s, u"endInk"_s}));
        QCOMPARE(ChatArchive::load(true, historyPath()).size(), 1);
    }

    void releaseOutsideListeningDoesNothing()
    {
        m_state->setPhase(PelloPhase::failed(u"x"_s));
        // A release while not listening plays nothing, calls nothing and leaves the failure as it
        // is.
        m_conversation->end();
        QVERIFY(m_sounds.played.isEmpty());
        settle();
        QVERIFY(m_room->calls.isEmpty());
        QCOMPARE(m_state->phase(), PelloPhase::failed(u"x"_s));
    }

    void emptyTranscriptIsRecordedAsEllipsis()
    {
        m_conversation->begin();
        m_conversation->end();
        // A turn with no transcript is still recorded, with an ellipsis as its question.
        QCOMPARE(m_state->history().last().question, u"…"_s);
        QCOMPARE(m_state->history().last().spoken, true);
    }

    void stopDuringTheEndTaskSkipsTheAgent()
    {
        m_room->connectDelay = 40ms; // the start is still connecting
        m_conversation->begin();
        m_conversation->end();
        // The stop lands while the end task is still waiting on the delayed connect.
        m_conversation->stop();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        QCOMPARE(m_computer.stopped, std::optional(true));
        QVERIFY(m_overlay.calls.contains(u"clear"_s));
        QTest::qWait(150);
        QVERIFY(!rpcMethods().contains(u"pello.turn.end"_s));
        // A stopped turn is never written to the history file.
        QVERIFY(!QFile::exists(historyPath())); // not saved
        // The start completed after the stop: the microphone it switched on is off again.
        QVERIFY(!m_room->microphoneEnabled);
        QVERIFY(!m_state->micLive());
    }

    void stopAsksTheAgentToStop()
    {
        connectFirst();
        m_state->setActing(true);
        m_state->setPointer(PelloPointer{0.5, 0.5, u"Hier"_s});
        // Stopping clears acting and the pointer at once; the RPC to the agent follows
        // asynchronously.
        m_conversation->stop();
        QVERIFY(!m_state->acting() && !m_state->pointer());
        QCOMPARE(m_dictation.stops, 1); // dictated text still going out stops too
        QTRY_VERIFY(rpcMethods().contains(u"pello.stop"_s));
    }

    void abortDuringTheTurn()
    {
        connectFirst();
        m_conversation->begin();
        // The abort ends the ink just as a release would, but goes back to Idle and records
        // nothing.
        m_conversation->abort();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        QCOMPARE(m_overlay.calls, (QStringList{u"beginInk"_s, u"endInk"_s}));
        m_conversation->end(); // the release after an abort does nothing
        QTRY_VERIFY(rpcMethods().contains(u"pello.turn.cancel"_s));
        QVERIFY(!rpcMethods().contains(u"pello.turn.end"_s));
        QVERIFY(m_state->history().isEmpty());
        // Abort outside a press does nothing.
        m_room->calls.clear();
        m_conversation->abort();
        settle();
        QVERIFY(m_room->calls.isEmpty());
    }

    // An abort while the start is still connecting or waiting for the agent: the start must not switch the
    // microphone on (or mark a dictation running) after the abort, and the phase stays idle.
    void abortedStartLeavesTheMicrophoneOff_data()
    {
        QTest::addColumn<bool>("dictation");
        QTest::addColumn<bool>("connected");
        QTest::newRow("turn, while connecting") << false << false;
        QTest::newRow("turn, while the agent takes the start") << false << true;
        QTest::newRow("dictation, while connecting") << true << false;
        QTest::newRow("dictation, while the agent takes the start") << true << true;
    }

    void abortedStartLeavesTheMicrophoneOff()
    {
        QFETCH(bool, dictation);
        QFETCH(bool, connected);
        if (connected)
            connectFirst();
        QSignalSpy finished(m_conversation.get(), &Conversation::taskFinished);
        dictation ? m_conversation->beginDictation() : m_conversation->begin();
        m_conversation->abort();
        // Two tasks finish, the aborted start and the cancel, before the state is checked.
        QTRY_COMPARE(finished.size(), 2); // the start and the cancel
        settle();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        QVERIFY(!m_state->micLive());
        QVERIFY(!m_room->microphoneEnabled);
        // The voice client must not be left marked as dictating by a start that was aborted.
        QVERIFY(!m_conversation->voice().dictating());
        QVERIFY(!m_state->notice()); // an aborted start is no failure

        // The next gesture starts normally.
        dictation ? m_conversation->beginDictation() : m_conversation->begin();
        QTRY_VERIFY(m_state->micLive());
        QVERIFY(m_room->microphoneEnabled);
    }

    void failureNoticeClearsItself()
    {
        m_room->connectError = u"connection refused"_s;
        m_conversation->begin();
        // The connect error turns into the fixed user text rather than the raw error string.
        QTRY_COMPARE(m_state->phase(), PelloPhase::failed(connectFailedText));
        QCOMPARE(m_state->notice(), std::optional(PelloNotice{u"Das hat nicht geklappt"_s, connectFailedText}));
        QVERIFY(!m_state->micLive());
        // The failure and its notice clear on their own after the 150 ms reset.
        QTRY_COMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        QVERIFY(!m_state->notice());
    }

    // A new turn, dictation or question replaces the failure at once, its notice included; the cancelled
    // reset never fires into the new gesture. A notice that took the failure's place is not the failure's.
    void newGestureClearsTheFailure_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<PelloPhase>("phase");
        QTest::addColumn<bool>("agentNotice");
        QTest::newRow("turn") << 0 << PelloPhase(Phase::Listening) << false;
        QTest::newRow("dictation") << 1 << PelloPhase(Phase::Dictating) << false;
        QTest::newRow("typed question") << 2 << PelloPhase(Phase::Thinking) << false;
        QTest::newRow("turn, the agent's notice on top") << 0 << PelloPhase(Phase::Listening) << true;
    }

    void newGestureClearsTheFailure()
    {
        QFETCH(int, gesture);
        QFETCH(PelloPhase, phase);
        QFETCH(bool, agentNotice);
        m_room->connectError = u"gone"_s;
        m_conversation->begin();
        QTRY_COMPARE(m_state->phase().kind(), Phase::Failed);
        QVERIFY(m_state->notice());
        // Stays empty unless the row sets an agent notice, which must survive the new gesture
        // untouched.
        std::optional<PelloNotice> notice;
        if (agentNotice) {
            notice = PelloNotice{u"Erinnerung"_s, u"Termin um 15 Uhr"_s};
            m_state->setNotice(notice);
        }
        m_room->connectError.reset();
        m_room->connectDelay = 400ms; // the new gesture is still under way when the old reset would fire
        if (gesture == 0)
            m_conversation->begin();
        else if (gesture == 1)
            m_conversation->beginDictation();
        else
            m_conversation->ask(u"Noch einmal?"_s);
        // The phase switches at once, while the delayed connect is still pending.
        QCOMPARE(m_state->phase(), phase);
        QCOMPARE(m_state->notice(), notice);
        // Waiting past the old reset shows that the cancelled timer does not knock the new gesture
        // back to Idle.
        QTest::qWait(250); // past the 150 ms reset
        QCOMPARE(m_state->phase(), phase);
        QCOMPARE(m_state->notice(), notice);
    }

    void limitFailureUsesItsOwnTitleAndTime()
    {
        // Only the turn's end fails, and with a limit error, so the start still succeeds and the
        // turn is recorded.
        m_room->responder = [](const FakeRoom::RpcCall &call) -> QString {
            if (call.method == u"pello.turn.end")
                throw LimitError();
            return u"{}"_s;
        };
        m_conversation->begin();
        m_conversation->end();
        QTRY_COMPARE(m_state->phase().kind(), Phase::Failed);
        QCOMPARE(m_state->notice()->title, u"Kontingent aufgebraucht"_s);
        // 300 ms is twice the ordinary reset, so only the longer limit time keeps the failure
        // showing.
        QTest::qWait(300);
        QCOMPARE(m_state->phase().kind(), Phase::Failed); // still shown well past the ordinary 150 ms
        QTRY_COMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        QCOMPARE(ChatArchive::load(true, historyPath()).size(), 1); // a failed turn is still saved
    }

    void soundsOff()
    {
        m_settings->setPlaySounds(false);
        m_conversation->begin();
        m_conversation->end();
        m_conversation->beginDictation();
        // With sounds off, neither a turn nor a dictation start plays anything.
        QVERIFY(m_sounds.played.isEmpty());
    }

    void dictationTypesLiveAndCorrects()
    {
        m_conversation->beginDictation();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Dictating));
        // beginDictation resets the typed text exactly once.
        QCOMPARE(m_dictation.resets, 1);
        QTRY_VERIFY(m_conversation->voice().dictating());
        m_conversation->voice().onDictationText(u"Hallo Welt"_s);
        // The final text from pello.dictate.end corrects the last interim text.
        m_room->responder = [](const FakeRoom::RpcCall &call) {
            return call.method == u"pello.dictate.end" ? u"{\"text\":\"Hallo Wald\"}"_s : u"{}"_s;
        };
        m_conversation->endDictation();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        // Text that arrives after endDictation, but before the final text comes back, is still
        // shown.
        m_conversation->voice().onDictationText(u"Hallo Wal"_s); // still finishing: typed
        QTRY_COMPARE(m_dictation.shown, (QStringList{u"Hallo Welt"_s, u"Hallo Wal"_s, u"Hallo Wald"_s}));
        settle();
        // After the final text, late interim text is dropped; the shown list stays at three
        // entries.
        m_conversation->voice().onDictationText(u"zu spät"_s); // after the final text: ignored
        QCOMPARE(m_dictation.shown.size(), 3);
    }

    void emptyFinalTextTypesNothing()
    {
        // Every RPC, dictate end included, returns an empty text.
        m_room->responder = [](const FakeRoom::RpcCall &) { return u"{\"text\":\"\"}"_s; };
        m_conversation->beginDictation();
        m_conversation->endDictation();
        settle();
        // An empty final text types nothing and raises no notice.
        QVERIFY(m_dictation.shown.isEmpty() && m_dictation.inserted.isEmpty());
        QVERIFY(!m_state->notice());
    }

    void dictationWithoutTypingRights()
    {
        m_permissions.accessibility = false;
        m_dictation.pasteWorks = false;
        m_room->responder = [](const FakeRoom::RpcCall &call) {
            return call.method == u"pello.dictate.end" ? u"{\"text\":\"Grüße\"}"_s : u"{}"_s;
        };
        m_conversation->beginDictation();
        m_conversation->endDictation();
        // The second round checks that the permission prompt comes only once per run, while each
        // insert is still attempted.
        m_conversation->beginDictation(); // the prompt is asked for once per run
        m_conversation->endDictation();
        QTRY_COMPARE(m_dictation.inserted.size(), 2);
        QCOMPARE(m_permissions.requested.count(Permission::Accessibility), 1);
        QTRY_COMPARE(m_state->phase().kind(), Phase::Failed);
        QCOMPARE(m_state->notice()->title, u"Das hat nicht geklappt"_s);
        // When pasting fails, the failure explains that the text was only copied.
        QCOMPARE(m_state->notice()->text, Conversation::copiedOnlyText());
    }

    void abortDictationIgnoresLateText()
    {
        connectFirst();
        m_conversation->beginDictation();
        m_conversation->abort();
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Idle));
        // Dictation text that arrives after the abort is not shown.
        m_conversation->voice().onDictationText(u"spät"_s);
        QVERIFY(m_dictation.shown.isEmpty());
        QTRY_VERIFY(rpcMethods().contains(u"pello.turn.cancel"_s));
    }

    void typedQuestion()
    {
        m_computer.stopped = true;
        m_conversation->ask(u"Was kostet das?"_s);
        // A typed question un-stops the computer just as a press does.
        QCOMPARE(m_computer.stopped, std::optional(false));
        QCOMPARE(m_state->phase(), PelloPhase(Phase::Thinking));
        QCOMPARE(m_state->transcript(), u"Was kostet das?"_s);
        QTRY_COMPARE(m_room->sentTexts.size(), 1);
        QTRY_VERIFY(QFile::exists(historyPath()));
        // The saved turn is marked as typed, not spoken, and no turn start is sent.
        QCOMPARE(ChatArchive::load(true, historyPath()).first().spoken, false);
        QVERIFY(!rpcMethods().contains(u"pello.turn.start"_s));
    }

    // The answer streams in after the question was delivered and saved; once the agent is done it reaches
    // the file too, and so do words that arrive after that. A turn stopped before it was delivered is not
    // written on the way.
    void lateAnswerSavedWhenTheAgentIsDone()
    {
        m_conversation->ask(u"Was kostet das?"_s);
        QTRY_VERIFY(QFile::exists(historyPath()));
        QTRY_COMPARE(m_room->sentTexts.size(), 1);
        QList<ChatTurn> history = m_state->history();
        history.last().answer = u"Zwölf Euro."_s;
        m_state->setHistory(history);
        m_state->setPhase(Phase::Speaking);
        // While the agent is speaking, the saved answer stays empty.
        QCOMPARE(ChatArchive::load(true, historyPath()).first().answer, QString());
        m_state->setPhase(Phase::Idle);
        // Going back to Idle writes the answer to the file.
        QCOMPARE(ChatArchive::load(true, historyPath()).first().answer, u"Zwölf Euro."_s);
        // The last words may come after the agent said it is done.
        history.last().answer = u"Zwölf Euro, mit Versand."_s;
        // Once the agent is done, later changes to the answer are saved right away.
        m_state->setHistory(history);
        QCOMPARE(ChatArchive::load(true, historyPath()).first().answer, u"Zwölf Euro, mit Versand."_s);

        history.append(ChatTurn{});
        history.last().question = u"Noch was?"_s;
        m_state->setHistory(history);
        m_state->setPhase(Phase::Thinking);
        m_state->setPhase(Phase::Idle);
        // The new turn never reached the agent, so going through Thinking to Idle does not write
        // it; the file still holds one turn.
        QCOMPARE(ChatArchive::load(true, historyPath()).size(), 1);
    }

    void historyLoadedAtStartAndKeepingSwitch()
    {
        m_conversation->ask(u"Eins"_s);
        QTRY_VERIFY(QFile::exists(historyPath()));
        m_settings->setKeepHistory(false);
        m_conversation->save();
        // Turning history off removes the file on save.
        QVERIFY(!QFile::exists(historyPath()));
        m_settings->setKeepHistory(true);
        // The history is still held in memory, so turning keeping back on rewrites it.
        m_conversation->save(); // the history held in memory comes back
        QCOMPARE(ChatArchive::load(true, historyPath()).size(), 1);
        // A new controller loads it.
        cleanup();
        // setUp(false) keeps the file, so the new Conversation loads that one turn.
        setUp(false);
        QCOMPARE(m_state->history().size(), 1);
        QCOMPARE(m_state->history().first().question, u"Eins"_s);
    }
};

QTEST_GUILESS_MAIN(TestConversation)
#include "tst_conversation.moc"
