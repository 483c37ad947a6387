// From the agent's "pello.ui.whiteboard.draw" with 20 items to the frame on screen that shows the last of
// them drawn, through the real room, the whiteboard's model and its window on the test desktop. The
// staging (0.32 s per item, 0.7 s of drawing each) is left out: reduced motion draws every item at once.
// Needs the LiveKit server and X display of ./pello bench.
#include "BenchTasks.h"
#include "LiveKitRig.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "guidance/WhiteboardController.h"
#include "guidance/WhiteboardModel.h"
#include "livekit/LiveKitRoom.h"
#include "notch/FloatingWindows.h"
#include "panel/Fonts.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using bench::spinUntil;

// Twenty items of every kind, spread over the board.
QJsonArray twentyItems()
{
    // Lays items on a grid of four columns and five rows in board-relative coordinates; the kind
    // cycles every five indices, so the 20 items give four of each kind.
    QJsonArray items;
    for (int i = 0; i < 20; ++i) {
        // Column i % 4, row i / 4: item 5 lands at x = 0.05 + 0.22 = 0.27, y = 0.05 + 0.19 = 0.24;
        // item 19 at x = 0.71, y = 0.81, so a 0.18 by 0.14 rectangle ends at 0.89 and 0.95.
        const double x = 0.05 + 0.22 * (i % 4);
        const double y = 0.05 + 0.19 * (i / 4);
        switch (i % 5) {
        case 0:
            items.append(QJsonObject{{u"type"_s, u"rect"_s}, {u"x"_s, x}, {u"y"_s, y}, {u"w"_s, 0.18}, {u"h"_s, 0.14}});
            break;
        case 1:
            // Centred in the 0.18 by 0.14 cell by adding half of each side.
            items.append(QJsonObject{{u"type"_s, u"circle"_s},
                                     {u"x"_s, x + 0.09},
                                     {u"y"_s, y + 0.07},
                                     {u"r"_s, 0.06},
                                     {u"color"_s, u"red"_s}});
            break;
        case 2:
            items.append(QJsonObject{
                {u"type"_s, u"arrow"_s}, {u"x1"_s, x}, {u"y1"_s, y}, {u"x2"_s, x + 0.18}, {u"y2"_s, y + 0.14}});
            break;
        case 3:
            items.append(
                QJsonObject{{u"type"_s, u"text"_s}, {u"x"_s, x}, {u"y"_s, y}, {u"text"_s, u"Schritt %1"_s.arg(i)}});
            break;
        default:
            // A four-point zigzag spanning the same 0.18 cell width.
            items.append(QJsonObject{{u"type"_s, u"path"_s},
                                     {u"points"_s, QJsonArray{QJsonArray{x, y}, QJsonArray{x + 0.06, y + 0.1},
                                                              QJsonArray{x + 0.12, y}, QJsonArray{x + 0.18, y + 0.1}}},
                                     {u"color"_s, u"green"_s}});
        }
    }
    return items;
}

// Breadth-first walk of the window's whole item tree, collecting items named "whiteboardItem" at
// any depth; it is rerun on every frame, so it sees items added since the last one.
QList<QQuickItem *> itemViews(QQuickWindow *window)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> open{window->contentItem()};
    while (!open.isEmpty()) {
        QQuickItem *next = open.takeFirst();
        if (next->objectName() == u"whiteboardItem")
            found.append(next);
        open.append(next->childItems());
    }
    return found;
}

void agentToLastItem(benchmark::State &run)
{
    const auto server = rig::sharedServer();
    if (!server || qEnvironmentVariableIsEmpty("DISPLAY")) {
        run.SkipWithError("needs the LiveKit server and X display of ./pello bench");
        return;
    }
    Fonts::registerFonts();
    QTemporaryDir dir;
    // A random base-36 suffix gives each run its own room on the shared server.
    const QString room = u"board-"_s + QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString session = dir.filePath(u"session.json"_s);
    // The session file and its environment variable are in place before ensureConnected below
    // reads the connection details.
    rig::writeDevSession(session, server->url, rig::mintToken(server->key, server->secret, {u"user"_s, room}));
    qputenv("PELLO_DEV_SESSION", session.toUtf8());

    PelloState state;
    // Settings live in a temporary INI file, so the run changes no real settings.
    PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
    settings.setReduceMotion(true);
    const auto screens = platform::createScreens();
    const auto system = platform::createWindowSystem();
    FloatingWindows windows(*system, *screens);
    WhiteboardController board(settings, windows);
    VoiceClient voice(state, settings, std::make_unique<lk::LiveKitRoom>());
    QElapsedTimer clock;
    clock.start();
    // Written by the handler when the request arrives and read after each round.
    qint64 arrivedAt = -1;
    // As the delegate routes it.
    voice.onUI = [&](QString name, QJsonObject arguments) -> QCoro::Task<QJsonObject> {
        if (name == u"whiteboard.draw") {
            arrivedAt = clock.nsecsElapsed();
            board.draw(arguments.value(u"items"_s).toArray());
        }
        co_return QJsonObject{{u"ok"_s, true}};
    };

    rig::ScriptedAgent agent;
    if (!agent.start({.server = *server, .room = room}) || !agent.waitReady()) {
        run.SkipWithError("the scripted agent did not start");
        return;
    }
    // The connection is awaited to completion; without an agent identity in the room no RPC could
    // reach this client.
    if (!bench::finish(voice.ensureConnected()) || !voice.agentIdentity()) {
        run.SkipWithError("no connection to the agent");
        return;
    }

    // The board up and at rest before the first request.
    board.open(u"Messung"_s);
    QQuickWindow *window = board.window();
    // Waits for exposure, then spins 1.5 s with a predicate that never holds, so the event loop
    // runs the whole time and the opening settles.
    spinUntil([&] { return window->isExposed(); });
    spinUntil([] { return false; }, 1500ms);

    // Set on the GUI thread once the animations of a frame have left every item drawn; the next swap after
    // that shows them (the swap may come from the render thread).
    std::atomic<bool> allDrawn = false;
    std::atomic<qint64> shownAt = -1;
    // Runs on the GUI thread after each frame's animations advance; it needs exactly 20 views,
    // each with progress at 1.0 or more.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
        const QList<QQuickItem *> views = itemViews(window);
        allDrawn = views.size() == 20 && std::all_of(views.cbegin(), views.cend(), [](QQuickItem *view) {
                       return view->property("progress").toDouble() >= 1.0;
                   });
    });
    // DirectConnection runs this in the thread that swaps, possibly the render thread, which is
    // why both flags are atomic.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            // Only the first swap after everything is drawn is recorded.
            if (allDrawn && shownAt < 0)
                shownAt = clock.nsecsElapsed();
        },
        Qt::DirectConnection);

    // Serialized once, outside the loop, so building the JSON is not timed.
    const QString payload =
        QString::fromUtf8(QJsonDocument(QJsonObject{{u"items"_s, twentyItems()}}).toJson(QJsonDocument::Compact));
    std::vector<double> samples;
    std::vector<double> requests;
    for (auto _ : run) {
        // Clears the board and idles 300 ms so the removal reaches the screen before timing
        // starts.
        board.model()->removeAll();
        spinUntil([] { return false; }, 300ms);
        // Reset after the pause, so frames from the previous round cannot count.
        allDrawn = false;
        shownAt = -1;
        const qint64 sent = clock.nsecsElapsed();
        const int id = agent.send({{u"cmd"_s, u"perform_rpc"_s},
                                   {u"destination"_s, u"user"_s},
                                   {u"method"_s, u"pello.ui.whiteboard.draw"_s},
                                   {u"payload"_s, payload},
                                   {u"timeout_ms"_s, 10000}});
        // After 10 s without the frame the benchmark is marked failed and stops.
        if (!spinUntil([&] { return shownAt >= 0; }, 10s)) {
            run.SkipWithError("the items were never shown");
            break;
        }
        // Nanoseconds from send to shown, in milliseconds.
        samples.push_back(double(shownAt - sent) / 1e6);
        requests.push_back(double(arrivedAt - sent) / 1e6);
        // Waits for the RPC reply, so no round overlaps the next.
        agent.waitDone(id);
    }
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        // With 30 samples the median is index 15 and p95 index min(29, 28) = 28.
        run.counters["median_ms"] = samples[samples.size() / 2];
        run.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
        run.counters["min_ms"] = samples.front();
        // Of it, the way through the room to Pello's handler.
        std::sort(requests.begin(), requests.end());
        // Same index 15 for the request times, sorted on their own.
        run.counters["request_median_ms"] = requests[requests.size() / 2];
    }
}
} // namespace

// Real time, because the measured work spans the event loop, the network and the render thread.
BENCHMARK(agentToLastItem)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The application object exists before any benchmark builds Qt windows.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
