/*
 * End-to-end tests in which a scripted agent in a real LiveKit room drives the program's
 * whiteboard and integration pins, and the results are checked in models and on-screen pixels.
 * Before each test, `init` creates a fresh room, writes a dev session file with a minted token and
 * points `PELLO_DEV_SESSION` at it. It then launches an `AppDelegate` with a fake login item, its
 * own settings and history files, no sounds and shortened board and pin timings. Next it starts
 * the scripted agent in the same room and waits until the voice client sees the agent. Tests send
 * agent calls through `call()` as "user", and `cleanup` tears down the agent before the delegate.
 */
#include "LiveKitRig.h"
#include "account/IntegrationPinController.h"
#include "account/PinModel.h"
#include "agent/VoiceClient.h"
#include "app/AppDelegate.h"
#include "conversation/Conversation.h"
#include "guidance/WhiteboardController.h"
#include "guidance/WhiteboardModel.h"
#include "panel/Theme.h"
#include "support/FakeLoginItem.h"
#include "support/QuickItems.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Returns an empty array when the text is not a JSON array, since `QJsonDocument::array` does so.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}
} // namespace

// The whiteboard and the pins driven by the scripted agent through the real room, drawn by the real
// program on the test desktop; Escape from the keyboard closes the board.
class TestBoardLive : public QObject
{
    Q_OBJECT
    std::optional<rig::ServerInfo> m_server;
    // Holds the session, settings and history files for the whole test case. `init` removes the
    // settings file so each test starts from fresh settings.
    QTemporaryDir m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<rig::ScriptedAgent> m_agent;

    // Sends one agent method to the program as participant "user" and returns its JSON reply.
    // `ok()` is the reply every accepted call is expected to give.
    QJsonObject call(const QString &method, const QJsonObject &arguments = {})
    {
        return m_agent->callJson(u"user"_s, method, arguments);
    }
    static QJsonObject ok() { return {{u"ok"_s, true}}; }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = rig::sharedServer();
        // Both the shared server and an X display are needed; without either, the whole case is
        // skipped.
        if (!m_server || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test environment's LiveKit server and X display");
    }

    void init()
    {
        // A new room per test, named from a UUID without braces, so one test's room state cannot
        // reach the next.
        const QString room = u"board-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const QString session = m_dir.filePath(u"session.json"_s);
        QVERIFY(rig::writeDevSession(session, m_server->url,
                                     rig::mintToken(m_server->key, m_server->secret, {u"user"_s, room})));
        // Set before the delegate below is built and launched.
        qputenv("PELLO_DEV_SESSION", session.toUtf8());

        AppDelegate::Services services = AppDelegate::platformServices();
        services.loginItem = std::make_unique<FakeLoginItem>();
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        services.settingsStore = std::make_unique<QSettings>(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat);
        services.historyPath = m_dir.filePath(u"chat.json"_s);
        services.sounds = false;
        AppDelegate::Options options;
        // Shortened board and pin timings. The pins and demo tests wait with QTRY for pins to
        // leave by themselves.
        options.whiteboard = {300ms, 100ms};
        options.pins = {500ms, 300ms};
        m_delegate = std::make_unique<AppDelegate>(std::move(services), options);
        // Onboarding is marked done before launch so that launching reports Running. Reduce motion
        // is set only afterwards.
        m_delegate->settings().setOnboardingDone(true);
        QCOMPARE(m_delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        m_delegate->settings().setReduceMotion(true);

        m_agent = std::make_unique<rig::ScriptedAgent>();
        rig::ScriptedAgent::Options agentOptions;
        agentOptions.server = *m_server;
        agentOptions.room = room;
        // Only the `demoAgent` slot asks the scripted agent for its demo mode, chosen by the
        // running test function's name.
        agentOptions.demo = QTest::currentTestFunction() == QByteArrayLiteral("demoAgent");
        QVERIFY(m_agent->start(agentOptions) && m_agent->waitReady());
        // `runTask` gives up after 20 s with "timed out". Otherwise, success is judged by the
        // agent identity being known, and the returned text serves as the failure message.
        const QString error = runTask(m_delegate->conversation()->voice().ensureConnected(), 20s);
        QVERIFY2(error != u"timed out"_s, "connecting did not end in time");
        QVERIFY2(m_delegate->conversation()->voice().agentIdentity().has_value(), qPrintable(error));
    }

    void cleanup()
    {
        // The agent leaves before the delegate is destroyed.
        m_agent.reset();
        m_delegate.reset();
    }

    void whiteboard()
    {
        // No controller exists until the first draw call creates it.
        QVERIFY(!m_delegate->whiteboardController());
        QCOMPARE(
            call(u"pello.ui.whiteboard.draw"_s, {{u"items"_s, jsonArray(R"([{"type":"circle","x":0.5,"y":0.5,"r":0.1},
                                                  {"type":"arrow","x1":0.1,"y1":0.1,"x2":0.3,"y2":0.3},
                                                  {"type":"text","x":0.1,"y":0.8,"text":"Hallo"}])")}}),
            ok());
        WhiteboardController *board = m_delegate->whiteboardController();
        QVERIFY(board && board->isOpen());
        QVERIFY(m_delegate->state().acting());
        WhiteboardModel &model = *board->model();
        // Three items. With no title given, the default "Pello erklärt" is shown.
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.displayTitle(), u"Pello erklärt"_s);

        // Drawn on the real window: the circle's outline a tenth of the area left of its centre.
        QQuickWindow *window = board->window();
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // Waits until every item has finished drawing (progress 1) and the sheet is opaque and at
        // the board's position, then pauses briefly before grabbing pixels.
        for (QQuickItem *view : quick::items(window, u"whiteboardItem"_s))
            QTRY_COMPARE(view->property("progress").toDouble(), 1.0);
        QQuickItem *sheet = quick::item(window, u"whiteboardSheet"_s);
        QTRY_COMPARE(sheet->opacity(), 1.0);
        QTRY_VERIFY(qAbs(sheet->y() - model.board().y()) < 0.5);
        QTest::qWait(50);
        // The board is inset by its margins. The circle has centre 0.5 and radius 0.1, so its left
        // outline lies at 0.4 of the area's width, at the centre height; a blue pixel within 6 px
        // counts as drawn.
        const QRectF area = model.board().adjusted(30, 80, -30, -30);
        const QPoint edge = QPointF(area.x() + 0.4 * area.width(), area.center().y()).toPoint();
        QVERIFY(quick::pixelsNear(window->grabWindow(), edge, 6, Theme::blue()) > 0);

        // A list with anything but objects draws nothing; open keeps the board and changes the title.
        QCOMPARE(
            call(u"pello.ui.whiteboard.draw"_s,
                 {{u"items"_s,
                   QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"x"_s, 0}, {u"y"_s, 0}, {u"text"_s, u"x"_s}}, 5}}}),
            ok());
        // One non-object entry (the 5) rejects the whole list: the count stays 3 although the call
        // still answers ok.
        QCOMPARE(model.count(), 3);
        QCOMPARE(call(u"pello.ui.whiteboard.open"_s, {{u"title"_s, u"Plan"_s}}), ok());
        QCOMPARE(model.displayTitle(), u"Plan"_s);
        QCOMPARE(model.count(), 3);
        // Clearing empties the board but leaves it open.
        QCOMPARE(call(u"pello.ui.whiteboard.clear"_s), ok());
        QCOMPARE(model.count(), 0);
        QVERIFY(board->isOpen());

        // Escape on the keyboard closes it (the push-to-talk detector hears it); the window leaves.
        QVERIFY(QProcess::execute(u"xdotool"_s, {u"keydown"_s, u"Escape"_s}) == 0);
        QTRY_VERIFY(!board->isOpen());
        QVERIFY(QProcess::execute(u"xdotool"_s, {u"keyup"_s, u"Escape"_s}) == 0);
        QTRY_VERIFY(!window->isVisible());

        // A non-string title falls back to the default title, and opening shows the window again.
        QCOMPARE(call(u"pello.ui.whiteboard.open"_s, {{u"title"_s, 7}}), ok());
        QVERIFY(board->isOpen() && window->isVisible());
        QCOMPARE(model.displayTitle(), u"Pello erklärt"_s);
        QCOMPARE(call(u"pello.ui.whiteboard.close"_s), ok());
        QVERIFY(!board->isOpen());
        QTRY_VERIFY(!window->isVisible());

        // A list that draws nothing is still a draw: it opens the closed board, empty, under the default title.
        QCOMPARE(call(u"pello.ui.whiteboard.draw"_s,
                      {{u"items"_s, QJsonArray{QJsonObject{{u"type"_s, u"rect"_s}}, u"rect"_s}}}),
                 ok());
        QVERIFY(board->isOpen());
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.displayTitle(), u"Pello erklärt"_s);
    }

    void pins()
    {
        IntegrationPinController *pins = m_delegate->pinController();
        QVERIFY(pins);
        QVERIFY(!pins->window());
        // A first call without a state creates a pin in the Working state and brings up the pins
        // window.
        QCOMPARE(call(u"pello.ui.integration"_s, {{u"provider"_s, u"gmail"_s}, {u"label"_s, u"Lese Mails …"_s}}), ok());
        QVERIFY(pins->window() && QTest::qWaitForWindowExposed(pins->window()));
        QCOMPARE(pins->model()->pins().size(), 1);
        QCOMPARE(pins->model()->pins().first().state, IntegrationPin::State::Working);
        QCOMPARE(call(u"pello.ui.integration"_s, {{u"provider"_s, u"calendar"_s}, {u"state"_s, u"working"_s}}), ok());
        QCOMPARE(call(u"pello.ui.integration"_s,
                      {{u"provider"_s, u"gmail"_s}, {u"state"_s, u"done"_s}, {u"label"_s, u"3 neue Mails"_s}}),
                 ok());
        // A second provider adds a pin. The gmail pin is updated in place and stays first, and
        // once done it leaves by itself, leaving one pin.
        QCOMPARE(pins->model()->pins().size(), 2);
        QCOMPARE(pins->model()->pins().first().label, u"3 neue Mails"_s);
        QTRY_COMPARE(pins->model()->pins().size(), 1);
        // An error pin also leaves; the window hides once no pins remain.
        QCOMPARE(call(u"pello.ui.integration"_s, {{u"provider"_s, u"calendar"_s}, {u"state"_s, u"error"_s}}), ok());
        QTRY_VERIFY(!pins->window()->isVisible());
        QVERIFY(pins->model()->pins().isEmpty());
    }

    // The demo agent of ./pello run answers a typed question in the chat, and draws on the board and shows
    // pins when the question asks for them.
    void demoAgent()
    {
        // The question asks for both the board and mails, so the demo agent draws and shows pins.
        const QString question = u"Zeichne es mir an die Tafel und lies meine Mails"_s;
        m_delegate->conversation()->ask(question);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->whiteboardController() && m_delegate->whiteboardController()->isOpen(),
                                 15000);
        // The demo drawing holds more than five items.
        QTRY_VERIFY(m_delegate->whiteboardController()->model()->count() > 5);
        IntegrationPinController *pins = m_delegate->pinController();
        QTRY_COMPARE_WITH_TIMEOUT(pins->model()->pins().size(), 2, 15000);
        QVERIFY(pins->window() && pins->window()->isVisible());
        // Two pins appear, then both finish and vanish.
        QTRY_VERIFY_WITH_TIMEOUT(pins->model()->pins().isEmpty(), 15000); // finished, then gone
        // The answer names the question back, streamed word by word into the turn.
        const PelloState &state = m_delegate->state();
        QTRY_VERIFY_WITH_TIMEOUT(!state.history().isEmpty()
                                     && state.history().last().answer.endsWith(u"Du hast geschrieben: "_s + question),
                                 15000);
        // Exactly one turn is recorded, holding the typed question unchanged.
        QCOMPARE(state.history().size(), 1);
        QCOMPARE(state.history().first().question, question);
    }
};

// A full application is needed, since real windows are shown and grabbed.
QTEST_MAIN(TestBoardLive)
#include "tst_board_live.moc"
