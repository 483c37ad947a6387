#include "LiveKitRig.h"
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "app/AppDelegate.h"
#include "computer/ComputerControl.h"
#include "conversation/Conversation.h"
#include "guidance/ScreenOverlayController.h"
#include "support/ClickTarget.h"
#include "support/FakeLoginItem.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString payload(const QJsonObject &arguments)
{
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}
} // namespace

// The agent's requests from the scripted agent through the real room to the overlay, the notch's notices
// and real input on the test desktop.
class TestRequestsLive : public QObject
{
    Q_OBJECT
    std::optional<rig::ServerInfo> m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<rig::ScriptedAgent> m_agent;

    // The reply object of one method call by the agent.
    QJsonObject call(const QString &method, const QJsonObject &arguments = {})
    {
        return m_agent->callJson(u"user"_s, method, arguments);
    }

    OverlayModel &overlay() { return *m_delegate->overlay()->model(); }
    QSizeF screen() { return m_delegate->overlay()->screenFrame().size(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = rig::sharedServer();
        if (!m_server || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test environment's LiveKit server and X display");
    }

    void init()
    {
        const QString room = u"requests-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const QString session = m_dir.filePath(u"session.json"_s);
        QVERIFY(rig::writeDevSession(session, m_server->url,
                                     rig::mintToken(m_server->key, m_server->secret, {u"user"_s, room})));
        qputenv("PELLO_DEV_SESSION", session.toUtf8());

        AppDelegate::Services services = AppDelegate::platformServices();
        services.loginItem = std::make_unique<FakeLoginItem>();
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        services.settingsStore = std::make_unique<QSettings>(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat);
        services.settingsStore->setValue(u"onboardingDone"_s, true); // the first-run window is not under test here
        services.historyPath = m_dir.filePath(u"chat.json"_s);
        services.sounds = false;
        AppDelegate::Options options;
        options.notifyDuration = 1500ms;
        m_delegate = std::make_unique<AppDelegate>(std::move(services), options);
        QCOMPARE(m_delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);

        m_agent = std::make_unique<rig::ScriptedAgent>();
        rig::ScriptedAgent::Options agentOptions;
        agentOptions.server = *m_server;
        agentOptions.room = room;
        QVERIFY(m_agent->start(agentOptions) && m_agent->waitReady());
        const QString error = runTask(m_delegate->conversation()->voice().ensureConnected(), 20s);
        QVERIFY2(m_delegate->conversation()->voice().agentIdentity().has_value(), qPrintable(error));
    }

    void cleanup()
    {
        m_agent.reset();
        m_delegate.reset();
    }

    void pointAndShapes()
    {
        QCOMPARE(call(u"pello.ui.point"_s, {{u"x"_s, 1.5}, {u"y"_s, -0.2}, {u"label"_s, u"Hier oben"_s}}),
                 (QJsonObject{{u"ok"_s, true}}));
        const QSizeF s = screen();
        QTRY_COMPARE(overlay().cursor(), QPointF(s.width(), 0));
        QVERIFY(overlay().cursorVisible());
        QVERIFY(m_delegate->overlay()->window() && m_delegate->overlay()->window()->isVisible());
        QVERIFY(m_delegate->state().acting());

        call(u"pello.ui.circle"_s,
             {{u"x"_s, 0.2}, {u"y"_s, 0.3}, {u"w"_s, 0.1}, {u"h"_s, 0.05}, {u"label"_s, u"Feld"_s}});
        call(u"pello.ui.arrow"_s, {{u"fromX"_s, 0.5}, {u"fromY"_s, 0.5}, {u"toX"_s, 0.25}, {u"toY"_s, 0.3}});
        call(u"pello.ui.highlight"_s,
             {{u"x"_s, 0.6}, {u"y"_s, 0.1}, {u"w"_s, 0.2}, {u"h"_s, 0.1}, {u"label"_s, u"x"_s}});
        const QList<OverlayShape> shapes = overlay().shapes();
        QCOMPARE(shapes.size(), 3);
        QCOMPARE(shapes[0].rect,
                 QRectF(0.2 * s.width() - 10, 0.3 * s.height() - 8, 0.1 * s.width() + 20, 0.05 * s.height() + 16));
        QCOMPARE(shapes[0].label, std::optional(u"Feld"_s));
        QCOMPARE(shapes[1].from, QPointF(0.5 * s.width(), 0.5 * s.height()));
        QCOMPARE(shapes[1].to, QPointF(0.25 * s.width(), 0.3 * s.height()));
        QCOMPARE(shapes[2].rect, QRectF(0.6 * s.width(), 0.1 * s.height(), 0.2 * s.width(), 0.1 * s.height()));
        QCOMPARE(shapes[2].label, std::nullopt);
        for (int i = 0; i < 4; ++i)
            call(u"pello.ui.highlight"_s, {{u"x"_s, 0.1 * i}, {u"y"_s, 0.8}, {u"w"_s, 0.05}, {u"h"_s, 0.05}});
        QCOMPARE(overlay().shapes().size(), 6);
        QCOMPARE(overlay().shapes().first().id, shapes[1].id); // the seventh dropped the first

        // Only the eleven names are offered; anything else never reaches Pello.
        QVERIFY(call(u"pello.ui.bogus"_s).contains(u"rpcError"_s));
        QCOMPARE(call(u"pello.ui.clear"_s), (QJsonObject{{u"ok"_s, true}}));
        QVERIFY(overlay().shapes().isEmpty());
    }

    // Sizes are clamped like the other numbers: a huge circle once crashed the software renderer
    // (stack smashing in the driver), a larger one left its render thread spinning with Pello waiting on it.
    void hugeShapesStayNearTheScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("size");
        for (const char *kind : {"circle", "highlight"}) {
            for (const double size : {1e5, 1e29, 1e308, -1e308})
                QTest::addRow("%s %g", kind, size) << QString::fromLatin1(kind) << size;
        }
    }
    void hugeShapesStayNearTheScreen()
    {
        QFETCH(QString, kind);
        QFETCH(double, size);
        const QJsonObject ok{{u"ok"_s, true}};
        QCOMPARE(call(u"pello.ui."_s + kind, {{u"x"_s, 0.5}, {u"y"_s, 0.5}, {u"w"_s, size}, {u"h"_s, size}}), ok);
        const QSizeF s = screen();
        const QRectF rect = overlay().shapes().last().rect.normalized();
        QVERIFY2(rect.width() <= 2 * s.width() && rect.height() <= 2 * s.height(),
                 qPrintable(u"%1 × %2"_s.arg(rect.width()).arg(rect.height())));
        // It is drawn, and Pello goes on answering.
        QQuickWindow *window = m_delegate->overlay()->window();
        QVERIFY(window && window->isVisible());
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        QVERIFY(frames.wait(5000));
        QCOMPARE(call(u"pello.ui.clear"_s), ok);
    }

    // A long text, most of it outside the keyboard layout, types without holding up the event loop (the
    // notch animates on it, the microphone and Escape are read on it), and Escape stops it mid-text.
    void escapeStopsLongTyping()
    {
        ClickTarget target;
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        target.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &target);

        QString text;
        for (int i = 0; i < 2000; ++i)
            text += i % 6 == 5 ? QChar(u' ') : QChar(char16_t(0x4e00 + (i * 37) % 600));

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 worstGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [&] {
            worstGap = std::max(worstGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticker.start(5);

        const int id = m_agent->send({{u"cmd"_s, u"perform_rpc"_s},
                                      {u"destination"_s, u"user"_s},
                                      {u"method"_s, u"pello.computer.type"_s},
                                      {u"payload"_s, payload({{u"text"_s, text}})},
                                      {u"timeout_ms"_s, 30000}});
        QTRY_VERIFY(!target.typed.isEmpty());
        QTest::qWait(100);

        // Escape as the user presses it, held for a moment.
        Display *dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        const auto closeDisplay = qScopeGuard([dpy] { XCloseDisplay(dpy); });
        const KeyCode escape = XKeysymToKeycode(dpy, XK_Escape);
        XTestFakeKeyEvent(dpy, escape, True, CurrentTime);
        XSync(dpy, False);
        const qint64 pressed = clock.elapsed();
        QTest::qWait(40);
        XTestFakeKeyEvent(dpy, escape, False, CurrentTime);
        XSync(dpy, False);

        QTest::qWait(int(std::max<qint64>(0, pressed + 100 - clock.elapsed())));
        const qsizetype arrivedSoon = target.typed.size();
        const std::optional<QJsonObject> done = m_agent->waitDone(id, 30s);
        QVERIFY(done && done->value(u"ok"_s).toBool());
        QCOMPARE(json(done->value(u"response"_s).toString()),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"stopped"_s}}));
        QTest::qWait(500);
        ticker.stop();
        QVERIFY2(
            target.typed.size() == arrivedSoon,
            qPrintable(
                u"%1 characters within 100 ms of Escape, %2 in the end"_s.arg(arrivedSoon).arg(target.typed.size())));
        QVERIFY(target.typed.size() < text.size());
        // A blocked loop stood still for seconds; drawing a frame on the software renderer alone may take
        // a tenth of one.
        QVERIFY2(worstGap < 250, qPrintable(u"the event loop stood still for %1 ms"_s.arg(worstGap)));
    }

    void noticesExpireByText()
    {
        PelloState &state = m_delegate->state();
        call(u"pello.ui.notify"_s, {{u"title"_s, u"Erinnerung"_s}, {u"text"_s, u"Termin um 3"_s}});
        QCOMPARE(state.notice(), std::optional(PelloNotice{u"Erinnerung"_s, u"Termin um 3"_s}));
        QTest::qWait(700);
        call(u"pello.ui.notify"_s, {{u"title"_s, u"Neu"_s}, {u"text"_s, u"Termin um 3"_s}});
        // The first call's timer takes the second notice with the same text.
        QTRY_VERIFY_WITH_TIMEOUT(!state.notice(), 1200);
        call(u"pello.ui.notify"_s, {{u"text"_s, u"eins"_s}});
        QTest::qWait(700);
        call(u"pello.ui.notify"_s, {{u"text"_s, u"zwei"_s}});
        QTest::qWait(1100);
        QCOMPARE(state.notice(), std::optional(PelloNotice{u"Pello"_s, u"zwei"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!state.notice(), 2000);
    }

    void clickTypeAndKeysReachTheWindowBeneath()
    {
        ClickTarget target;
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        QTest::qWait(200);
        const QRectF frame = m_delegate->overlay()->screenFrame();
        const QPointF centre = QRectF(target.geometry()).center() - frame.topLeft();
        QSignalSpy ripples(&overlay(), &OverlayModel::ripplesChanged);

        QCOMPARE(call(u"pello.computer.click"_s,
                      {{u"x"_s, centre.x() / frame.width()}, {u"y"_s, centre.y() / frame.height()}}),
                 (QJsonObject{{u"ok"_s, true}}));
        QTRY_COMPARE(target.presses.size(), 1);
        QCOMPARE(target.presses.first().button, Qt::LeftButton);
        QVERIFY(
            (target.presses.first().position - QPointF(target.width() / 2.0, target.height() / 2.0)).manhattanLength()
            <= 2);
        QVERIFY(ripples.count() >= 1);
        QVERIFY((overlay().cursor() - centre).manhattanLength() < 0.01);

        const QString text = u"Grüße, Straße 5 – 👋🏽 ok"_s;
        QCOMPARE(call(u"pello.computer.type"_s, {{u"text"_s, text}}), (QJsonObject{{u"ok"_s, true}}));
        QTRY_COMPARE(target.typed, text);

        // "cmd" is the shortcut key: Control on Linux.
        QCOMPARE(call(u"pello.computer.key"_s, {{u"keys"_s, u"cmd + shift + t"_s}}), (QJsonObject{{u"ok"_s, true}}));
        QTRY_VERIFY(!target.keys.isEmpty() && target.keys.last().key == Qt::Key_T);
        QCOMPARE(target.keys.last().modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier),
                 Qt::ControlModifier | Qt::ShiftModifier);

        QCOMPARE(call(u"pello.computer.open_app"_s, {{u"name"_s, u"Gibt es nicht 4711"_s}}),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"app_not_found"_s}}));
    }

    // After the user stopped, requests are refused and the agent is asked to stop speaking.
    void stoppedRefusesAndSilences()
    {
        QVERIFY(m_agent->registerRpc(u"pello.stop"_s, u"{}"_s));
        m_delegate->computer()->setStopped(true);
        QCOMPARE(call(u"pello.computer.move"_s, {{u"x"_s, 0.5}, {u"y"_s, 0.5}}),
                 (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"stopped"_s}}));
        QVERIFY(m_agent->waitFor(
            u"rpc_invoked"_s, [](const QJsonObject &e) { return e.value(u"method"_s).toString() == u"pello.stop"; }));
    }
};

QTEST_MAIN(TestRequestsLive)
#include "tst_requests_live.moc"
