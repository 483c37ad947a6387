/*
 * Drives AppDelegate's handling of agent requests against fakes that only record: synthetic input,
 * an app launcher that finds nothing, a whiteboard, integration pins, task results, and the room
 * from headlessServices. launch() builds a fresh delegate with shortened timers for each test,
 * init() resets the fakes and removes settings.conf, and cleanup() destroys the delegate. Requests
 * enter through handleUI, handleEscape or the VoiceClient handlers. Results are read from the
 * overlay model, PelloState, the room's call list and the fakes' logs, often with QTRY_ macros
 * because timers and glides settle later.
 */
#include "agent/VoiceClient.h"
#include "app/AppDelegate.h"
#include "app/RequestTargets.h"
#include "computer/ComputerControl.h"
#include "conversation/Conversation.h"
#include "guidance/ScreenOverlayController.h"
#include "support/HeadlessServices.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Synthetic input that only records what it was asked to post.
class RecordingInput : public platform::SyntheticInput
{
public:
    // The log is not owned; it points at the test's m_input list, which outlives every delegate.
    QStringList *log;
    explicit RecordingInput(QStringList *log)
        : log(log)
    {
    }
    [[nodiscard]] bool isAvailable() const override { return true; }
    // Coordinates are formatted with QString::arg defaults, so a move to the screen centre logs as
    // "move 756,491".
    void moveMouse(QPointF to) override { log->append(u"move %1,%2"_s.arg(to.x()).arg(to.y())); }
    // Only the press direction is logged; the button, position and the int argument are ignored.
    void mouseButton(Button, bool down, QPointF, int) override { log->append(down ? u"down"_s : u"up"_s); }
    void dragMouse(QPointF) override { log->append(u"drag"_s); }
    void scroll(int, int) override { log->append(u"scroll"_s); }
    void typeText(const QString &text) override { log->append(u"type "_s + text); }
    void key(quint16, quint64, bool) override { log->append(u"key"_s); }
};

// Every app or URL-with-app request reports notFound, and plain URL opens do nothing.
class NoApps : public platform::AppLauncher
{
public:
    Result openApp(const QString &) override { return Result::notFound; }
    Result openUrlWith(const QString &, const QUrl &) override { return Result::notFound; }
    void openUrl(const QUrl &) override {}
};

class FakeWhiteboard : public Whiteboard
{
public:
    QStringList calls;
    QJsonArray items;
    bool opened = false;
    void open(const QString &title) override
    {
        // The title is appended after a space, so an empty title logs as "open ".
        calls << u"open "_s + title;
        opened = true;
    }
    void draw(const QJsonArray &drawn) override
    {
        calls << u"draw"_s;
        // Each draw replaces the stored items rather than appending, so a test can tell what the
        // last draw carried.
        items = drawn;
    }
    // Clearing does not touch items or the open flag; only close() sets isOpen() back to false.
    void clear() override { calls << u"clear"_s; }
    void close() override
    {
        calls << u"close"_s;
        opened = false;
    }
    [[nodiscard]] bool isOpen() const override { return opened; }
};

class FakePins : public IntegrationPins
{
public:
    QStringList shown;
    void show(const QString &provider, const QString &state, const QString &label) override
    {
        // Each call is logged as provider|state|label, with empty fields left empty, for example
        // "|done|".
        shown << provider + u'|' + state + u'|' + label;
    }
};

class FakeResults : public TaskResults
{
public:
    // next holds the batch for the following poll. std::exchange hands it out and empties it, so
    // each batch is returned once.
    QList<TaskResult> next;
    int polls = 0;
    QCoro::Task<QList<TaskResult>> newResults() override
    {
        ++polls;
        co_return std::exchange(next, {});
    }
};

QJsonObject ok()
{
    return {{u"ok"_s, true}};
}

QJsonObject finish(QCoro::Task<QJsonObject> task)
{
    // If runTask yields no value, the result becomes {"timeout": true}, so a hung task fails the
    // comparison rather than matching ok().
    return runTask(std::move(task)).first.value_or(QJsonObject{{u"timeout"_s, true}});
}
} // namespace

// The agent's requests as the delegate routes them: overlay shapes, notices, the acting flag, computer
// actions, pointing and task results.
class TestRouting : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Filled in by headlessServices through its address in launch().
    FakeRoom *m_room = nullptr;
    QStringList m_input;
    std::unique_ptr<AppDelegate> m_delegate;
    FakeWhiteboard m_whiteboard;
    FakePins m_pins;
    FakeResults m_results;

    // Input and launcher are swapped for the recording fakes before the delegate takes ownership
    // of the services. Launching must reach Running, or the test fails here.
    void launch(AppDelegate::Options options = fastOptions())
    {
        AppDelegate::Services services = headlessServices(QDir(m_dir.path()), &m_room);
        services.syntheticInput = std::make_unique<RecordingInput>(&m_input);
        services.appLauncher = std::make_unique<NoApps>();
        m_delegate = std::make_unique<AppDelegate>(std::move(services), options);
        m_delegate->setWhiteboard(&m_whiteboard);
        m_delegate->setPins(&m_pins);
        m_delegate->setTaskResults(&m_results);
        QCOMPARE(m_delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
    }

    // The shortened timers are 60 ms to drop the acting flag, 150 ms for notices, and 10 ms to the
    // first results poll. The 1 hour interval means only that first poll happens during a test.
    static AppDelegate::Options fastOptions()
    {
        AppDelegate::Options options;
        options.actingReset = 60ms;
        options.notifyDuration = 150ms;
        options.resultNoticeDuration = 150ms;
        options.firstResultsPoll = 10ms;
        options.resultsInterval = 1h;
        return options;
    }

    OverlayModel &overlay() { return *m_delegate->overlay()->model(); }
    QSizeF screen() { return m_delegate->overlay()->screenFrame().size(); }

private Q_SLOTS:
    void init()
    {
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        m_input.clear();
        // Assigning default-constructed fakes clears their logs and state while keeping the
        // objects the next delegate will point to.
        m_whiteboard = {};
        m_pins = {};
        m_results.next.clear();
        m_results.polls = 0;
    }
    // Destroying the delegate here keeps its timers from running into the next test.
    void cleanup() { m_delegate.reset(); }

    // Positions are clamped onto the screen, sizes are not; circles grow, highlights neither grow nor label.
    void shapes()
    {
        launch();
        const QSizeF s = screen();
        // The circle's x of 1.4 is clamped to 1 and y of -0.2 to 0. The rect then grows by 10 on
        // each side horizontally and 8 vertically. On a 1512×982 screen that gives (1502, -8,
        // 171.2, 114.2).
        QCOMPARE(
            m_delegate->handleUI(
                u"circle"_s, {{u"x"_s, 1.4}, {u"y"_s, -0.2}, {u"w"_s, 0.1}, {u"h"_s, 0.1}, {u"label"_s, u"Hier"_s}}),
            ok());
        // toY of 2 is clamped to 1, so both ends sit on the bottom edge. From is (151.2, 982) and
        // to is (0, 982) on a 1512×982 screen.
        QCOMPARE(m_delegate->handleUI(u"arrow"_s,
                                      {{u"fromX"_s, 0.1}, {u"fromY"_s, true}, {u"toX"_s, u"0.5"_s}, {u"toY"_s, 2}}),
                 ok());
        // The negative width stays negative, because only positions are clamped, and the label is
        // dropped.
        QCOMPARE(
            m_delegate->handleUI(u"highlight"_s,
                                 {{u"x"_s, 0.5}, {u"y"_s, 0.5}, {u"w"_s, -0.1}, {u"h"_s, 0.2}, {u"label"_s, u"nie"_s}}),
            ok());
        const QList<OverlayShape> &shapes = overlay().shapes();
        QCOMPARE(shapes.size(), 3);
        QCOMPARE(shapes[0].kind, OverlayShape::Kind::Circle);
        QCOMPARE(shapes[0].rect, QRectF(s.width() - 10, -8, 0.1 * s.width() + 20, 0.1 * s.height() + 16));
        QCOMPARE(shapes[0].label, std::optional(u"Hier"_s));
        QCOMPARE(shapes[1].kind, OverlayShape::Kind::Arrow);
        // A boolean counts as 1, a numeric text as 0.
        QCOMPARE(shapes[1].from, QPointF(0.1 * s.width(), s.height()));
        QCOMPARE(shapes[1].to, QPointF(0, s.height()));
        QCOMPARE(shapes[1].label, std::nullopt);
        QCOMPARE(shapes[2].kind, OverlayShape::Kind::Highlight);
        QCOMPARE(shapes[2].rect, QRectF(0.5 * s.width(), 0.5 * s.height(), -0.1 * s.width(), 0.2 * s.height()));
        QCOMPARE(shapes[2].label, std::nullopt);

        // clear empties every shape and still answers ok.
        QCOMPARE(m_delegate->handleUI(u"clear"_s, {}), ok());
        QVERIFY(overlay().shapes().isEmpty());
    }

    void pointClampsToTheScreen()
    {
        launch();
        // x of 1.5 is clamped to the right edge and y of -0.2 to the top. QTRY_COMPARE waits
        // because the cursor does not arrive at once.
        QCOMPARE(m_delegate->handleUI(u"point"_s, {{u"x"_s, 1.5}, {u"y"_s, -0.2}, {u"label"_s, u"Oben"_s}}), ok());
        QTRY_COMPARE(overlay().cursor(), QPointF(screen().width(), 0));
        QVERIFY(overlay().cursorVisible());
        QCOMPARE(overlay().cursorLabel(), std::optional(u"Oben"_s));
    }

    // Every request raises acting, an unknown one too; it falls a fixed time after the last one.
    void unknownNameAndActing()
    {
        launch();
        PelloState &state = m_delegate->state();
        const QJsonObject unknown{{u"ok"_s, false}, {u"error"_s, u"unknown_method"_s}};
        // Method names are case-sensitive, so "Point" is unknown. It still raises acting.
        QCOMPARE(m_delegate->handleUI(u"Point"_s, {}), unknown);
        QVERIFY(state.acting());
        // The two waits add up to 70 ms, past the 60 ms reset. acting survives only because the
        // clear at 35 ms restarted the timer, which now falls near 95 ms.
        QTest::qWait(35);
        m_delegate->handleUI(u"clear"_s, {});
        QTest::qWait(35);
        QVERIFY(state.acting()); // the second request restarted the reset
        QTRY_VERIFY(!state.acting());
    }

    void notices()
    {
        launch();
        PelloState &state = m_delegate->state();
        // With no arguments the notice gets the title "Pello" and an empty text.
        m_delegate->handleUI(u"notify"_s, {});
        QCOMPARE(state.notice(), std::optional(PelloNotice{u"Pello"_s, QString()}));
        QTRY_COMPARE(state.notice(), std::nullopt);

        // The same text again: the first call's timer removes the second notice early.
        m_delegate->handleUI(u"notify"_s, {{u"title"_s, u"A"_s}, {u"text"_s, u"gleich"_s}});
        // The second notice arrives at 100 ms. The first call's timer fires at 150 ms and removes
        // it, well inside the 120 ms allowed, instead of its own timer at 250 ms.
        QTest::qWait(100);
        m_delegate->handleUI(u"notify"_s, {{u"title"_s, u"B"_s}, {u"text"_s, u"gleich"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(!state.notice(), 120);

        // A different text stays its full time.
        m_delegate->handleUI(u"notify"_s, {{u"text"_s, u"eins"_s}});
        QTest::qWait(100);
        // A numeric text counts as empty, so the notice shows "Pello" with no text.
        m_delegate->handleUI(u"notify"_s, {{u"text"_s, 7}});
        QCOMPARE(state.notice(), std::optional(PelloNotice{u"Pello"_s, QString()}));
        m_delegate->handleUI(u"notify"_s, {{u"text"_s, u"zwei"_s}});
        // "zwei" arrives at about 100 ms, and the check runs at about 180 ms. The "eins" timer has
        // already fired by then without removing the notice, because the texts differ.
        QTest::qWait(80);
        QCOMPARE(state.notice(), std::optional(PelloNotice{u"Pello"_s, u"zwei"_s}));
        QTRY_COMPARE(state.notice(), std::nullopt);
    }

    // Only a list of objects reaches the whiteboard; anything else, a single stray element included, is empty.
    void drawItems_data()
    {
        const QJsonObject line{{u"type"_s, u"line"_s}};
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QJsonArray>("items");
        QTest::addRow("objects") << QJsonObject{{u"items"_s, QJsonArray{line, line}}} << QJsonArray{line, line};
        QTest::addRow("empty list") << QJsonObject{{u"items"_s, QJsonArray()}} << QJsonArray();
        QTest::addRow("one number among objects")
            << QJsonObject{{u"items"_s, QJsonArray{line, 5, line}}} << QJsonArray();
        QTest::addRow("one list among objects")
            << QJsonObject{{u"items"_s, QJsonArray{line, QJsonArray{line}}}} << QJsonArray();
        QTest::addRow("null element") << QJsonObject{{u"items"_s, QJsonArray{line, QJsonValue()}}} << QJsonArray();
        QTest::addRow("text") << QJsonObject{{u"items"_s, u"viele"_s}} << QJsonArray();
        QTest::addRow("one object, no list") << QJsonObject{{u"items"_s, line}} << QJsonArray();
        QTest::addRow("missing") << QJsonObject() << QJsonArray();
    }
    void drawItems()
    {
        QFETCH(QJsonObject, arguments);
        QFETCH(QJsonArray, items);
        launch();
        // The stale preset proves that rows expecting nothing actually received an empty draw. The
        // call log must show exactly one draw.
        m_whiteboard.items = {QJsonObject{{u"stale"_s, true}}};
        QCOMPARE(m_delegate->handleUI(u"whiteboard.draw"_s, arguments), ok());
        QCOMPARE(m_whiteboard.calls, QStringList{u"draw"_s});
        QCOMPARE(m_whiteboard.items, items);
    }

    void whiteboardAndPins()
    {
        launch();
        // A numeric title becomes empty. Escape closes the whiteboard because the fake still
        // reports it open.
        m_delegate->handleUI(u"whiteboard.open"_s, {{u"title"_s, 3}});
        m_delegate->handleUI(u"whiteboard.draw"_s, {{u"items"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}}}}});
        m_delegate->handleUI(u"whiteboard.clear"_s, {});
        QCOMPARE(m_delegate->handleEscape(), AppDelegate::EscapeAction::CloseWhiteboard);
        QCOMPARE(m_whiteboard.calls, (QStringList{u"open "_s, u"draw"_s, u"clear"_s, u"close"_s}));

        // A missing state defaults to "working", while a missing provider or label stays empty.
        m_delegate->handleUI(u"integration"_s, {{u"provider"_s, u"gmail"_s}, {u"label"_s, u"Sende …"_s}});
        m_delegate->handleUI(u"integration"_s, {{u"state"_s, u"done"_s}});
        QCOMPARE(m_pins.shown, (QStringList{u"gmail|working|Sende …"_s, u"|done|"_s}));
    }

    // A request after the user stopped is refused by the executor and also silences the agent.
    void stoppedComputerRequestStopsSpeech()
    {
        launch();
        m_room->participants = {lk::RemoteParticipant{u"agent"_s, lk::ParticipantKind::Agent, {}, 0}};
        VoiceClient &voice = m_delegate->conversation()->voice();
        QSignalSpy acting(&m_delegate->state(), &PelloState::actingChanged);
        QCOMPARE(finish(voice.onComputer(u"move"_s, {{u"x"_s, 0.5}, {u"y"_s, 0.5}})), ok());
        // The centre at 0.5, 0.5 maps to 756,491, the middle of the 1512×982 headless screen.
        QVERIFY(m_input.contains(u"move 756,491"_s));
        QVERIFY(!acting.isEmpty()); // raised (and by now fallen again: the glide outlasts the short reset)
        // A successful action sends nothing to the room.
        QVERIFY(m_room->calls.isEmpty());

        m_delegate->computer()->setStopped(true);
        const QJsonObject stopped{{u"ok"_s, false}, {u"error"_s, u"stopped"_s}};
        // Once stopped, even a zero-length wait is refused. Exactly one pello.stop call then goes
        // to the room, checked with QTRY because it is sent asynchronously.
        QCOMPARE(finish(voice.onComputer(u"wait"_s, {{u"ms"_s, 0}})), stopped);
        QTRY_COMPARE(m_room->calls.size(), 1);
        QCOMPARE(m_room->calls.first().method, u"pello.stop"_s);
    }

    void pointingSetsThePointer()
    {
        launch();
        // onPoint both stores the pointer in PelloState and raises acting. The overlay cursor
        // follows afterwards.
        m_delegate->conversation()->voice().onPoint(0.25, 0.5, u"Da"_s);
        QCOMPARE(m_delegate->state().pointer(), std::optional(PelloPointer{0.25, 0.5, u"Da"_s}));
        QVERIFY(m_delegate->state().acting());
        QTRY_COMPARE(overlay().cursor(), QPointF(0.25 * screen().width(), 0.5 * screen().height()));
        // Emptying the pointer clears the overlay.
        m_delegate->state().setPointer(std::nullopt);
        QVERIFY(!overlay().cursorVisible());
    }

    void requestsAfterTheDelegateIsGone()
    {
        launch();
        // The handlers are copied while the delegate exists. After it is destroyed they must still
        // run and answer {"ok": false}.
        const VoiceClient::AgentHandler ui = m_delegate->conversation()->voice().onUI;
        const VoiceClient::AgentHandler computer = m_delegate->conversation()->voice().onComputer;
        m_delegate.reset();
        QCOMPARE(finish(ui(u"notify"_s, {})), (QJsonObject{{u"ok"_s, false}}));
        QCOMPARE(finish(computer(u"wait"_s, {})), (QJsonObject{{u"ok"_s, false}}));
    }

    void taskResults()
    {
        // Three results are queued, but only the first becomes a notice. It disappears after the
        // 150 ms result notice duration.
        m_results.next = {
            {u"Bericht"_s, u"Fertig"_s}, {u"Zweiter"_s, u"nie gezeigt"_s}, {u"Dritter"_s, u"auch nicht"_s}};
        launch();
        PelloState &state = m_delegate->state();
        QTRY_COMPARE(m_results.polls, 1);
        QTRY_COMPARE(state.notice(), std::optional(PelloNotice{u"Bericht"_s, u"Fertig"_s}));
        QTRY_COMPARE(state.notice(), std::nullopt);
    }

    void noResultsChangeNothing()
    {
        launch();
        QTRY_COMPARE(m_results.polls, 1);
        // The 20 ms wait gives a late notice time to appear before checking that none did.
        QTest::qWait(20);
        QCOMPARE(m_delegate->state().notice(), std::nullopt);
    }
};

QTEST_MAIN(TestRouting)
#include "tst_routing.moc"
