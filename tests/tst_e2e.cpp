#include "LiveKitRig.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Status

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The real executable on the test desktop, driven like a user drives it: modifier keys held through
// xdotool, the scripted agent as the peer in a room of the test's own, the results read back from the
// agent's events, the history file, the log and the screen.
class TestEndToEnd : public QObject
{
    Q_OBJECT

    // One started pello with a home of its own; its standard output and error are collected as they come.
    struct Pello
    {
        QTemporaryDir home;
        QByteArray output;
        QProcess process;

        ~Pello()
        {
            if (process.state() == QProcess::NotRunning)
                return;
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
        [[nodiscard]] QString chatPath() const { return home.filePath(u"data/Tarvo Pello/chat.json"_s); }
        [[nodiscard]] QString settingsPath() const { return home.filePath(u"config/Tarvo/Pello.conf"_s); }
        [[nodiscard]] QString log() const { return QString::fromUtf8(output); }
    };

    rig::ServerInfo m_server;

    // Modifier keys are shared by the whole desktop: never leave one held for the next case.
    static void releaseKeys() { xdotool({u"keyup"_s, u"ctrl"_s, u"alt"_s}); }

    [[nodiscard]] QString newRoom() const { return u"e2e-"_s + QUuid::createUuid().toString(QUuid::Id128); }

    bool startAgent(rig::ScriptedAgent &agent, const QString &room, const QString &identity = u"agent"_s,
                    bool agentKind = true)
    {
        rig::ScriptedAgent::Options options;
        options.server = m_server;
        options.room = room;
        options.identity = identity;
        options.agentKind = agentKind;
        return agent.start(options) && agent.waitReady();
    }

    static bool registerMethod(rig::ScriptedAgent &agent, const QString &method, QJsonObject script)
    {
        script.insert(u"cmd"_s, u"register_rpc"_s);
        script.insert(u"method"_s, method);
        const auto done = agent.request(script);
        return done && done->value(u"ok"_s).toBool();
    }

    void startPello(Pello &pello, const QString &room)
    {
        const QString session = pello.home.filePath(u"dev-session.json"_s);
        QVERIFY(rig::writeDevSession(session, m_server.url,
                                     rig::mintToken(m_server.key, m_server.secret, {u"user"_s, room})));
        const QString run = pello.home.filePath(u"run"_s);
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Past the first-run window, which is not under test here.
        QSettings(pello.settingsPath(), QSettings::IniFormat).setValue(u"onboardingDone"_s, true);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PELLO_DEV_SESSION"_s, session);
        env.insert(u"XDG_RUNTIME_DIR"_s, run);
        env.insert(u"XDG_CONFIG_HOME"_s, pello.home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, pello.home.filePath(u"data"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        pello.process.setProcessEnvironment(env);
        pello.process.setProcessChannelMode(QProcess::MergedChannels);
        connect(&pello.process, &QProcess::readyRead, this, [&pello] { pello.output += pello.process.readAll(); });
        pello.process.start(QStringLiteral(PELLO_BINARY), {});
        QVERIFY(pello.process.waitForStarted());
        // Its windows up and its key sampling running before the first key goes down.
        QTest::qWait(1500);
        QVERIFY2(pello.process.state() == QProcess::Running, qPrintable(pello.log()));
    }

    // Holds Control and Option until the agent has been told a turn started, at least 1.5 s longer and,
    // when `heard` is given, until the agent hears the microphone (for at most 10 s); then lets go.
    // With `draw`, the mouse draws a 300-point stroke meanwhile (relative moves: a warp makes no motion).
    static void talk(rig::ScriptedAgent &agent, std::optional<QJsonObject> &turnStart, double *heard = nullptr,
                     bool draw = false)
    {
        if (draw)
            QVERIFY(xdotool({u"mousemove"_s, u"500"_s, u"500"_s}));
        QVERIFY(xdotool({u"keydown"_s, u"ctrl+alt"_s}));
        turnStart = agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.turn.start";
        });
        for (int step = 0; draw && step < 15; ++step) {
            QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"20"_s, step % 2 ? u"6"_s : u"-6"_s}));
            QTest::qWait(30);
        }
        QTest::qWait(1500);
        if (heard)
            (void)QTest::qWaitFor(
                [&] {
                    *heard = std::max(*heard, agent.audioLevel(300).value_or(0));
                    return *heard > 0.02;
                },
                10'000);
        QVERIFY(xdotool({u"keyup"_s, u"ctrl+alt"_s}));
    }

    // A right click on the notch opens its menu under the pointer: 5 of padding, then "Chat", 26 high.
    // Choosing it grows the panel open (860 × 584 at the top centre), which takes the keyboard. The menu
    // loads on its first use, which can take a while on a busy machine: try again if a click was early.
    static void openChatPanel(Pello &pello)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int centre = screen.x() + screen.width() / 2;
        const int chatEntry = 8 + 5 + 13;
        const auto panelOpen = [&] { return grabScreen().pixelColor(centre - 405, 300) == QColor(Qt::black); };
        for (int attempt = 0; attempt < 3 && !panelOpen(); ++attempt) {
            QVERIFY(xdotool({u"mousemove"_s, QString::number(centre), u"8"_s, u"click"_s, u"3"_s}));
            if (!QTest::qWaitFor([&] { return grabScreen().pixelColor(centre + 150, chatEntry) == QColor(9, 9, 12); },
                                 10'000))
                continue;
            QVERIFY(xdotool({u"mousemove"_s, QString::number(centre + 60), QString::number(chatEntry)}));
            QTest::qWait(150); // the entry lights up under the pointer
            QVERIFY(xdotool({u"click"_s, u"1"_s}));
            (void)QTest::qWaitFor(panelOpen, 4000);
        }
        QVERIFY2(panelOpen(), qPrintable(pello.log()));
        QTest::qWait(300);
    }

    // Runs of indices in [from, to) where `hit` holds; gaps narrower than `gap` do not split a run.
    static QList<std::pair<int, int>> runs(int from, int to, int gap, const std::function<bool(int)> &hit)
    {
        QList<std::pair<int, int>> found;
        for (int i = from; i < to; ++i) {
            if (!hit(i))
                continue;
            if (!found.isEmpty() && i - found.last().second <= gap)
                found.last().second = i;
            else
                found.append({i, i});
        }
        return found;
    }

    static bool inkAt(const QImage &image, int x, int y, int threshold = 60)
    {
        const QColor c = image.pixelColor(x, y);
        return std::max({c.red(), c.green(), c.blue()}) > threshold;
    }

    static QString saveScreen(const QImage &image, const QString &name)
    {
        const QString path = QDir::current().filePath(name);
        image.save(path);
        return u" (screen in "_s + path + u")"_s;
    }

    static std::optional<QJsonArray> readHistory(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isArray())
            return std::nullopt;
        return document.array();
    }

    // Reads the program's history file until `done` holds for it (10 s at most); `history` keeps the last
    // reading for the checks after it.
    static bool waitForHistory(const Pello &pello, std::optional<QJsonArray> &history,
                               const std::function<bool(const QJsonArray &)> &done)
    {
        return QTest::qWaitFor(
            [&] {
                history = readHistory(pello.chatPath());
                return history && done(*history);
            },
            10'000);
    }

    // What a failed wait shows: the program's log and the history as last read.
    static QString historyReport(const Pello &pello, const std::optional<QJsonArray> &history)
    {
        return pello.log() + u"\nhistory: "_s + QString::fromUtf8(history ? QJsonDocument(*history).toJson() : "none");
    }

    static QImage grabScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    static qsizetype differingPixels(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size())
            return a.width() * a.height();
        const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
        qsizetype count = 0;
        for (int row = 0; row < x.height(); ++row) {
            const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
            const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
            for (int column = 0; column < x.width(); ++column)
                count += p[column] != q[column];
        }
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const std::optional<rig::ServerInfo> server = rig::sharedServer();
        if (!server || QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the test environment's LiveKit server and X display");
        if (QProcess::execute(u"xdotool"_s, {u"version"_s}) != 0)
            QSKIP("needs xdotool");
        m_server = *server;
    }

    void cleanup() { releaseKeys(); }

    // A spoken turn: start, screenshot, end; the reply streamed while the end is pending lands in the
    // history file with the turn.
    void spokenTurnReachesAgentAndHistory()
    {
        const QString room = newRoom();
        rig::ScriptedAgent agent;
        QVERIFY(startAgent(agent, room));
        QVERIFY(registerMethod(agent, u"pello.turn.start"_s, {{u"reply"_s, u"{\"ok\":true}"_s}}));
        // The answer to the end waits, so the reply below arrives while the turn is still open.
        QVERIFY(registerMethod(agent, u"pello.turn.end"_s, {{u"reply"_s, u"{\"ok\":true}"_s}, {u"delay_ms"_s, 2500}}));

        // A tone into the test sound server's pipe source; Qt 6.4 takes the first PulseAudio source, so
        // the silent one makes way while this runs.
        const QString fifo = qEnvironmentVariable("PELLO_TEST_MIC_FIFO");
        std::optional<QScopeGuard<std::function<void()>>> restoreSilence;
        if (!fifo.isEmpty() && QProcess::execute(u"pactl"_s, {u"unload-module"_s, u"module-null-source"_s}) == 0) {
            restoreSilence.emplace([] {
                QProcess::execute(u"pactl"_s,
                                  {u"load-module"_s, u"module-null-source"_s, u"source_name=pello_silence"_s});
            });
        }

        Pello pello;
        startPello(pello, room);
        if (QTest::currentTestFailed())
            return;
        // The pipe source passes on whatever it is given at once, so the tone goes in at its own pace,
        // a little ahead of real time, while the test waits.
        // Non-blocking: the source reads nothing while nobody records, and a full pipe must not stall the test.
        const int pipe = restoreSilence ? ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK) : -1;
        const auto closePipe = qScopeGuard([pipe] {
            if (pipe >= 0)
                ::close(pipe);
        });
        QElapsedTimer clock;
        qint64 samples = 0;
        QTimer pace;
        if (restoreSilence) {
            QVERIFY(pipe >= 0);
            clock.start();
            connect(&pace, &QTimer::timeout, this, [&] {
                const qint64 due = clock.elapsed() * 48 + 4800;
                QByteArray chunk;
                for (qint64 n = samples; n < due; ++n) {
                    const auto value = qint16(8000 * std::sin(2 * M_PI * 440 * double(n) / 48000));
                    chunk.append(reinterpret_cast<const char *>(&value), sizeof value);
                }
                const ssize_t written = ::write(pipe, chunk.constData(), size_t(chunk.size()));
                if (written > 0)
                    samples += written / 2;
                else
                    samples = due; // dropped while the pipe is full
            });
            pace.start(20);
        }

        std::optional<QJsonObject> turnStart;
        double heard = 0;
        talk(agent, turnStart, restoreSilence ? &heard : nullptr, true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(turnStart, qPrintable(pello.log()));
        QCOMPARE(turnStart->value(u"caller"_s).toString(), u"user"_s);
        if (restoreSilence)
            QVERIFY2(heard > 0.02, qPrintable(u"the agent heard rms %1 from the microphone"_s.arg(heard)));

        const auto screen = agent.waitFor(
            u"byte_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"pello.screen"; });
        QVERIFY2(screen, qPrintable(pello.log()));
        QCOMPARE(screen->value(u"mime_type"_s).toString(), u"image/jpeg"_s);
        QVERIFY(screen->value(u"size"_s).toInt() > 1000);
        QVERIFY(screen->value(u"attributes"_s).toObject().value(u"width"_s).toString().toInt() > 0);
        // The end of the turn sends a second picture with the stroke drawn while talking, in the ink's
        // orange-red.
        const auto inkedScreen = agent.waitFor(
            u"byte_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"pello.screen"; });
        QVERIFY2(inkedScreen, qPrintable(pello.log()));
        const QImage picture(inkedScreen->value(u"path"_s).toString());
        QVERIFY(!picture.isNull());
        qsizetype inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                inked += c.red() > 200 && c.green() > 50 && c.green() < 130 && c.blue() < 100;
            }
        }
        QVERIFY2(inked > 200, qPrintable(u"%1 ink pixels"_s.arg(inked)));

        const auto turnEnd = agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.turn.end";
        });
        QVERIFY2(turnEnd, qPrintable(pello.log()));

        const QString reply = u"Oben links ist das Menü."_s;
        const auto sent =
            agent.sendText(u"lk.transcription"_s, {u"Oben "_s, u"links ist "_s, u"das Menü."_s},
                           {{u"lk.segment_id"_s, u"reply-1"_s}, {u"lk.transcription_final"_s, u"true"_s}}, 50);
        QVERIFY(sent && sent->value(u"ok"_s).toBool());
        const auto usage =
            agent.publishData(u"pello.usage"_s, R"({"llmInputTokens":40,"llmOutputTokens":20,"ttsCharacters":24,)"
                                                R"("sessionSeconds":3.0,"turns":1,"costUsd":0.0012})");
        QVERIFY(usage && usage->value(u"ok"_s).toBool());

        std::optional<QJsonArray> history;
        QVERIFY2(waitForHistory(pello, history,
                                [&](const QJsonArray &turns) {
                                    return !turns.isEmpty()
                                           && turns.last().toObject().value(u"answer"_s).toString() == reply;
                                }),
                 qPrintable(historyReport(pello, history)));
        QCOMPARE(history->size(), 1);
        const QJsonObject turn = history->first().toObject();
        QCOMPARE(turn.value(u"question"_s).toString(), u"…"_s); // nothing transcribed the silent microphone
        QCOMPARE(turn.value(u"spoken"_s).toBool(), true);
        QVERIFY2(!pello.log().contains(u"failed:"_s), qPrintable(pello.log()));
    }

    // The agent refuses the end of the turn: the failure is logged, the notch shows it, and after its
    // four seconds the screen is back to how it looked before the turn.
    void failedTurnShowsNoticeAndClears()
    {
        const QString room = newRoom();
        rig::ScriptedAgent agent;
        QVERIFY(startAgent(agent, room));
        QVERIFY(registerMethod(agent, u"pello.turn.start"_s, {{u"reply"_s, u"{\"ok\":true}"_s}}));
        QVERIFY(registerMethod(
            agent, u"pello.turn.end"_s,
            {{u"error"_s, QJsonObject{{u"code"_s, 1500}, {u"message"_s, u"Modell nicht erreichbar"_s}}}}));

        Pello pello;
        startPello(pello, room);
        if (QTest::currentTestFailed())
            return;
        const QImage before = grabScreen();

        std::optional<QJsonObject> turnStart;
        talk(agent, turnStart);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(turnStart, qPrintable(pello.log()));
        QVERIFY(agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.turn.end";
        }));
        QVERIFY2(QTest::qWaitFor([&] { return pello.log().contains(u"failed:"_s); }, 10'000), qPrintable(pello.log()));
        const QString failure = pello.log().section(u"failed:"_s, 1).section(u'\n', 0, 0);
        QVERIFY2(failure.contains(u"Modell nicht erreichbar"_s), qPrintable(pello.log()));

        // The notice is on screen now …
        QTest::qWait(800);
        const QImage failed = grabScreen();
        QVERIFY2(differingPixels(before, failed) > 100, "the failure left the screen as it was");
        // … and gone after its four seconds; the notch eases back, so allow it some time to settle.
        QImage after;
        const bool cleared = QTest::qWaitFor(
            [&] {
                after = grabScreen();
                return differingPixels(before, after) < 50;
            },
            8000);
        if (!cleared) {
            before.save(u"/tmp/tst_e2e-before.png"_s);
            failed.save(u"/tmp/tst_e2e-failed.png"_s);
            after.save(u"/tmp/tst_e2e-after.png"_s);
        }
        QVERIFY2(cleared, "the notice did not clear (screens in /tmp/tst_e2e-*.png)");
    }

    // Quitting in the middle of a drag (the session ends, Ctrl+C in a terminal) lets go of the button:
    // otherwise it stays down for the whole desktop, and the next start reads it as other input.
    void quitMidDragLetsGoOfTheButton_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void quitMidDragLetsGoOfTheButton()
    {
        QFETCH(int, signal);
        Display *dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        const auto buttonDown = [dpy] {
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &x, &y, &mask);
            return (mask & Button1Mask) != 0;
        };
        const auto tidy = qScopeGuard([&] {
            // A button left down would spoil every later test on this desktop.
            if (buttonDown())
                XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XCloseDisplay(dpy);
        });

        const QString room = newRoom();
        rig::ScriptedAgent agent;
        QVERIFY(startAgent(agent, room));
        Pello pello;
        startPello(pello, room);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!buttonDown());
        // A short touch of Control connects Pello ahead of a press; let go before it would dictate.
        QVERIFY(xdotool({u"keydown"_s, u"ctrl"_s}));
        QTest::qWait(120);
        QVERIFY(xdotool({u"keyup"_s, u"ctrl"_s}));
        QVERIFY2(agent.waitFor(u"participant_connected"_s,
                               [](const QJsonObject &e) { return e.value(u"identity"_s).toString() == u"user"; }),
                 qPrintable(pello.log()));
        const QJsonObject drag{{u"fromX"_s, 0.2}, {u"fromY"_s, 0.6}, {u"toX"_s, 0.8}, {u"toY"_s, 0.7}};
        agent.send({{u"cmd"_s, u"perform_rpc"_s},
                    {u"destination"_s, u"user"_s},
                    {u"method"_s, u"pello.computer.drag"_s},
                    {u"payload"_s, QString::fromUtf8(QJsonDocument(drag).toJson(QJsonDocument::Compact))},
                    {u"timeout_ms"_s, 10000}});
        QVERIFY2(QTest::qWaitFor(buttonDown, 15'000), qPrintable(pello.log()));
        QCOMPARE(::kill(pid_t(pello.process.processId()), signal), 0);
        QVERIFY(pello.process.waitForFinished(10'000));
        QCOMPARE(pello.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!buttonDown(), qPrintable(pello.log()));
    }

    // A typed question from the chat panel, as a user asks it: the notch's menu opens the panel with the
    // composer ready for the keyboard; Return sends the question as a typed turn (a screenshot
    // first, then the text on "lk.chat"); the question shows with the typing row while the agent thinks, and
    // the agent's streamed answer shows in the panel and lands in the history file.
    void typedQuestionFromTheChatPanel()
    {
        const QString room = newRoom();
        rig::ScriptedAgent agent;
        QVERIFY(startAgent(agent, room));
        Pello pello;
        startPello(pello, room);
        if (QTest::currentTestFailed())
            return;

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int centre = screen.x() + screen.width() / 2;
        openChatPanel(pello);
        if (QTest::currentTestFailed())
            return;

        // The messages above the composer.
        const QRect messages(centre - 400, 50, 800, 400);
        const QString question = u"Wo finde ich die Steuernummer?"_s;
        QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"30"_s, question}));
        QVERIFY(xdotool({u"key"_s, u"Return"_s}));

        const auto chat = agent.waitFor(
            u"text_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"lk.chat"_s; });
        QVERIFY2(chat, qPrintable(pello.log()));
        QCOMPARE(chat->value(u"text"_s).toString(), question);
        QCOMPARE(chat->value(u"sender"_s).toString(), u"user"_s);
        const auto screenshot = agent.waitFor(
            u"byte_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"pello.screen"_s; });
        QVERIFY2(screenshot, qPrintable(pello.log()));
        QVERIFY2(screenshot->value(u"arrival"_s).toInt() < chat->value(u"arrival"_s).toInt(),
                 "the screenshot reaches the agent before the question");

        const auto agentState = [&agent](const QString &value) {
            const auto done = agent.setAttributes({{u"lk.agent.state"_s, value}});
            return done && done->value(u"ok"_s).toBool();
        };
        // Thinking: the question in the list, in white at 75 %, and the typing row in the soft blue; no
        // near-white text yet (the answer's colour).
        QVERIFY(agentState(u"thinking"_s));
        QImage asked;
        const auto count = [](const QImage &image, const QRect &area, const std::function<bool(QColor)> &match) {
            qsizetype n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += match(image.pixelColor(x, y));
            return n;
        };
        const auto nearWhite = [](QColor c) { return std::min({c.red(), c.green(), c.blue()}) > 225; };
        const auto questionGrey = [](QColor c) {
            return std::abs(c.red() - c.green()) < 6 && std::abs(c.green() - c.blue()) < 6 && c.red() > 170
                   && c.red() < 205;
        };
        const auto softBlue = [](QColor c) {
            return c.blue() > 230 && c.red() > 45 && c.red() < 80 && c.green() > 120 && c.green() < 160;
        };
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         asked = grabScreen();
                         return count(asked, messages, questionGrey) > 40 && count(asked, messages, softBlue) > 5;
                     },
                     10'000),
                 qPrintable(pello.log()));
        QCOMPARE(count(asked, messages, nearWhite), 0);

        const QString answer = u"Unter Einstellungen, Firma, ganz unten im Feld Steuernummer."_s;
        QVERIFY(agentState(u"speaking"_s));
        const auto sent = agent.sendText(
            u"lk.transcription"_s, {u"Unter Einstellungen, "_s, u"Firma, ganz unten "_s, u"im Feld Steuernummer."_s},
            {{u"lk.segment_id"_s, u"chat-1"_s}, {u"lk.transcription_final"_s, u"true"_s}}, 80);
        QVERIFY(sent && sent->value(u"ok"_s).toBool());
        QVERIFY(agentState(u"idle"_s));

        // The answer on screen, in the primary white.
        QImage answered;
        const bool shown = QTest::qWaitFor(
            [&] {
                answered = grabScreen();
                return count(answered, messages, nearWhite) > 40;
            },
            10'000);
        // Kept beside the test's output for a look at the panel.
        answered.save(u"tst_e2e-chat.png"_s);
        QVERIFY2(shown, qPrintable(u"%1 near-white pixels (screen in tst_e2e-chat.png)\n"_s.arg(
                                       count(answered, messages, nearWhite))
                                   + pello.log()));

        // The turn in the history file, answer included, once the agent is done.
        std::optional<QJsonArray> history;
        QVERIFY2(waitForHistory(pello, history,
                                [&](const QJsonArray &turns) {
                                    return turns.size() == 1
                                           && turns.first().toObject().value(u"answer"_s).toString() == answer;
                                }),
                 qPrintable(historyReport(pello, history)));
        const QJsonObject turn = history->first().toObject();
        QCOMPARE(turn.value(u"question"_s).toString(), question);
        QCOMPARE(turn.value(u"spoken"_s).toBool(), false);
        QVERIFY2(!pello.log().contains(u"failed:"_s), qPrintable(pello.log()));
    }

    // Past a typed question the user goes on with the mouse: the "Einstellungen" tab of the open panel shows
    // the settings, the page list's fourth row ("UI/UX") its page, and a click on the first switch there
    // ("Beschriftungen") turns it off in the settings file at once. Positions come from the screen: the
    // tabs are the words left of the close button, the page list lies left of the settings' full-height
    // divider, and a switch that is on is the first blue block of its size on the right of the page.
    void settingsChangedWithTheMouseFromTheOpenPanel()
    {
        const QString room = newRoom();
        rig::ScriptedAgent agent;
        QVERIFY(startAgent(agent, room));
        Pello pello;
        startPello(pello, room);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QSettings(pello.settingsPath(), QSettings::IniFormat).value(u"pointerLabels"_s, true).toBool(), true);
        openChatPanel(pello);
        if (QTest::currentTestFailed())
            return;
        const QString question = u"Wo stelle ich die Cursorfarbe ein?"_s;
        QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"30"_s, question}));
        QVERIFY(xdotool({u"key"_s, u"Return"_s}));
        const auto chat = agent.waitFor(
            u"text_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"lk.chat"_s; });
        QVERIFY2(chat && chat->value(u"text"_s).toString() == question, qPrintable(pello.log()));

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int centre = screen.x() + screen.width() / 2;
        // The panel's straight sides: black from the centre out, in the gap between the header and the content.
        const int notchBand = 24;
        QImage shot = grabScreen();
        int left = centre, right = centre;
        while (left > screen.left() && shot.pixelColor(left - 1, notchBand + 4) == QColor(Qt::black))
            --left;
        while (right < screen.right() && shot.pixelColor(right + 1, notchBand + 4) == QColor(Qt::black))
            ++right;
        QVERIFY2(right - left > 600,
                 qPrintable(u"panel %1 wide"_s.arg(right - left) + saveScreen(shot, u"tst_e2e-header.png"_s)));
        // Still when two looks at the panel 150 ms apart match: a change of panel or page has faded in.
        const QRect panelArea(left, 0, right - left + 1, 600);
        const auto settle = [&] {
            return QTest::qWaitFor(
                [&] {
                    const QImage before = grabScreen().copy(panelArea);
                    QTest::qWait(150);
                    shot = grabScreen();
                    return shot.copy(panelArea) == before;
                },
                5000);
        };
        const auto click = [](int x, int y) {
            return xdotool({u"mousemove"_s, QString::number(x), QString::number(y)}) && (QTest::qWait(120), true)
                   && xdotool({u"click"_s, u"1"_s});
        };

        // The header's right half: the tabs, then the close button; the settings tab is the second word
        // from the right.
        const auto words = runs(centre, right, 6, [&](int x) {
            for (int y = 0; y < notchBand; ++y)
                if (inkAt(shot, x, y))
                    return true;
            return false;
        });
        QVERIFY2(words.size() >= 3,
                 qPrintable(u"%1 words in the header"_s.arg(words.size()) + saveScreen(shot, u"tst_e2e-header.png"_s)));
        const auto settingsTab = words.at(words.size() - 2);
        const auto tabRows = runs(0, notchBand, 2, [&](int y) {
            for (int x = settingsTab.first; x <= settingsTab.second; ++x)
                if (inkAt(shot, x, y))
                    return true;
            return false;
        });
        QVERIFY(!tabRows.isEmpty());

        // The settings' divider: one column of the hairline's grey from under the header to the panel's foot.
        int divider = -1;
        const auto findDivider = [&] {
            shot = grabScreen();
            for (int x = left + 1; x < right; ++x) {
                const QColor c = shot.pixelColor(x, 300);
                if (c == QColor(Qt::black) || std::max({c.red(), c.green(), c.blue()}) > 40)
                    continue;
                bool column = true;
                for (int y = 120; y < 500 && column; y += 10)
                    column = shot.pixelColor(x, y) == c;
                if (column) {
                    divider = x;
                    return true;
                }
            }
            return false;
        };
        QVERIFY(
            click((settingsTab.first + settingsTab.second) / 2, (tabRows.first().first + tabRows.last().second) / 2));
        QVERIFY2(QTest::qWaitFor(findDivider, 5000),
                 qPrintable(pello.log() + saveScreen(shot, u"tst_e2e-settings.png"_s)));
        QVERIFY(settle());
        QVERIFY(findDivider());
        int top = 300;
        while (top > 0 && shot.pixelColor(divider, top - 1) == shot.pixelColor(divider, 300))
            --top;

        // The page list: one line of text per page, "UI/UX" the fourth.
        const auto pages = runs(top, top + 320, 4, [&](int y) {
            for (int x = std::max(left, divider - 160); x < divider - 10; ++x)
                if (inkAt(shot, x, y))
                    return true;
            return false;
        });
        QVERIFY2(pages.size() >= 9, qPrintable(u"%1 rows in the page list"_s.arg(pages.size())
                                               + saveScreen(shot, u"tst_e2e-settings.png"_s)));
        QVERIFY(click(divider - 100, (pages.at(3).first + pages.at(3).second) / 2));

        // The first switch that is on, right of the page's middle: a blue block about as high as it is.
        const auto blue = [](QColor c) { return c.red() < 30 && std::abs(c.green() - 104) < 24 && c.blue() > 230; };
        QPoint toggle;
        const auto findSwitch = [&](QPoint *at) {
            shot = grabScreen();
            const int from = divider + 300;
            const auto blocks = runs(top, top + 480, 1, [&](int y) {
                int n = 0;
                for (int x = from; x < right; ++x)
                    n += blue(shot.pixelColor(x, y));
                return n >= 10;
            });
            for (const auto &[first, last] : blocks) {
                if (last - first < 12)
                    continue;
                const int y = (first + last) / 2;
                int sum = 0, n = 0;
                for (int x = from; x < right; ++x)
                    if (blue(shot.pixelColor(x, y)))
                        sum += x, ++n;
                *at = QPoint(sum / n, y);
                return true;
            }
            return false;
        };
        // The page's cursor sample never stops moving, so the page counts as shown once the switch stays put.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QPoint before = toggle;
                         QTest::qWait(100);
                         return findSwitch(&toggle) && toggle == before;
                     },
                     5000),
                 qPrintable(pello.log() + saveScreen(shot, u"tst_e2e-interface.png"_s)));
        QVERIFY(click(toggle.x(), toggle.y()));

        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    return QSettings(pello.settingsPath(), QSettings::IniFormat).value(u"pointerLabels"_s).toString()
                           == u"false"_s;
                },
                5000),
            qPrintable(pello.log()));
        // The switch shows it: no blue left where it was.
        QVERIFY(QTest::qWaitFor(
            [&] {
                shot = grabScreen();
                return !blue(shot.pixelColor(toggle));
            },
            3000));
        // Kept beside the test's output for a look at the page.
        shot.save(u"tst_e2e-settings.png"_s);
        QVERIFY2(!pello.log().contains(u"failed:"_s), qPrintable(pello.log()));
    }

    // Control alone dictates: the words the agent returns at the end are typed into the focused field.
    void dictationTypesIntoFocusedField()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            Window {
                x: 200; y: 300; width: 480; height: 80; visible: true; title: "e2e-field"
                TextInput { objectName: "field"; anchors.fill: parent; focus: true; font.pixelSize: 20 }
            })",
                          QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QObject *field = window->findChild<QObject *>(u"field"_s);
        QVERIFY(field);

        const QString room = newRoom();
        rig::ScriptedAgent agent;
        QVERIFY(startAgent(agent, room));
        QVERIFY(registerMethod(agent, u"pello.dictate.start"_s, {{u"reply"_s, u"{\"ok\":true}"_s}}));
        QVERIFY(registerMethod(agent, u"pello.dictate.end"_s, {{u"reply"_s, u"{\"text\":\"Hallo Wald\"}"_s}}));
        // The speech recogniser's words come from a participant that is not the agent.
        rig::ScriptedAgent recogniser;
        QVERIFY(startAgent(recogniser, room, u"stt"_s, false));

        Pello pello;
        startPello(pello, room);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // No window manager on the test desktop: focus the window directly.
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(window->winId())}));
        QTRY_COMPARE(QGuiApplication::focusWindow(), window.get());

        QVERIFY(xdotool({u"keydown"_s, u"ctrl"_s}));
        const auto start = agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.dictate.start";
        });
        QVERIFY2(start, qPrintable(pello.log()));
        const auto words = recogniser.sendText(u"lk.transcription"_s, {u"Hallo"_s}, {{u"lk.segment_id"_s, u"seg-1"_s}});
        QVERIFY(words && words->value(u"ok"_s).toBool());
        QTest::qWait(700);
        QVERIFY(xdotool({u"keyup"_s, u"ctrl"_s}));
        QVERIFY2(
            agent.waitFor(u"rpc_invoked"_s,
                          [](const QJsonObject &e) { return e.value(u"method"_s).toString() == u"pello.dictate.end"; }),
            qPrintable(pello.log()));

        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), u"Hallo Wald"_s, 10'000);
        QVERIFY2(!pello.log().contains(u"failed:"_s), qPrintable(pello.log()));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
