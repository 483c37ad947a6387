// From the agent's "pello.computer.click" to the real click arriving in a window on the test desktop,
// through the real room, the overlay's cursor and XTest. The cursor's glide is measured apart: one run
// with the product's glide wait, one with none. Needs the LiveKit server and X display of ./pello bench.
#include "BenchTasks.h"
#include "ClickTarget.h"
#include "LiveKitRig.h"
#include "agent/VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "computer/ComputerControl.h"
#include "guidance/ScreenOverlayController.h"
#include "livekit/LiveKitRoom.h"
#include "notch/FloatingWindows.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using bench::spinUntil;

// Notes when each press arrives, on the shared clock.
class TimedTarget : public ClickTarget
{
public:
    // Must be set before the target is shown, since every press reads it; it is the same timer the
    // loop stamps sends with, so arrival minus send is on one timeline.
    const QElapsedTimer *clock = nullptr;
    // Milliseconds on that clock for each press, in order of arrival; the loop detects a new click
    // by this list growing.
    QList<double> arrivals;

protected:
    // The arrival is stamped before ClickTarget's own handling runs, so that handling is not
    // counted in the latency.
    void mousePressEvent(QMouseEvent *event) override
    {
        arrivals.append(double(clock->nsecsElapsed()) / 1e6);
        ClickTarget::mousePressEvent(event);
    }
};

void agentToClick(benchmark::State &run, std::chrono::milliseconds glide)
{
    const auto server = rig::sharedServer();
    if (!server || qEnvironmentVariableIsEmpty("DISPLAY")) {
        run.SkipWithError("needs the LiveKit server and X display of ./pello bench");
        return;
    }
    QTemporaryDir dir;
    // A random 64-bit number in base 36 names the room, so each run gets a room of its own on the
    // shared server.
    const QString room = u"click-"_s + QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString session = dir.filePath(u"session.json"_s);
    rig::writeDevSession(session, server->url, rig::mintToken(server->key, server->secret, {u"user"_s, room}));
    // The session file's path goes into the environment before any of the objects below are built.
    qputenv("PELLO_DEV_SESSION", session.toUtf8());

    PelloState state;
    PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
    const auto screens = platform::createScreens();
    const auto permissions = platform::createPermissionService();
    const auto system = platform::createWindowSystem();
    FloatingWindows windows(*system, *screens);
    ScreenOverlayController::Timing timing;
    // The benchmark's argument becomes the overlay's motion wait: 520 ms in one run, 0 ms in the
    // other, so their difference shows what the glide costs.
    timing.motionWait = glide;
    ScreenOverlayController overlay(settings, windows, nullptr, timing);
    ComputerControl computer(overlay, platform::createSyntheticInput(), platform::createAppLauncher(), *permissions);
    VoiceClient voice(state, settings, std::make_unique<lk::LiveKitRoom>());
    // Every computer call the agent makes is handed to ComputerControl, which drives the overlay
    // and the synthetic input.
    voice.onComputer = [&computer](QString name, QJsonObject arguments) {
        return computer.handle(std::move(name), std::move(arguments));
    };

    rig::ScriptedAgent agent;
    if (!agent.start({.server = *server, .room = room}) || !agent.waitReady()) {
        run.SkipWithError("the scripted agent did not start");
        return;
    }
    if (!bench::finish(voice.ensureConnected()) || !voice.agentIdentity()) {
        run.SkipWithError("no connection to the agent");
        return;
    }

    QElapsedTimer clock;
    clock.start();
    TimedTarget target;
    target.clock = &clock;
    target.show();
    // Waits until the target is on screen, then spins 300 ms more with a condition that never
    // holds, just to let the desktop settle.
    spinUntil([&] { return target.isExposed(); });
    spinUntil([] { return false; }, 300ms);
    overlay.ensureVisible();
    // The overlay's frame turns desktop points into fractions: with a frame 1920 wide at x 0, a
    // target centre of 960 shifted by -60 gives x = 900 / 1920 ≈ 0.469.
    const QRectF frame = overlay.screenFrame();
    std::vector<double> samples;
    int n = 0;
    for (auto _ : run) {
        // Alternate between two points so the cursor always travels.
        const QPointF at = QRectF(target.geometry()).center() + QPointF(n++ % 2 ? 60 : -60, 0) - frame.topLeft();
        const QJsonObject arguments{{u"x"_s, at.x() / frame.width()}, {u"y"_s, at.y() / frame.height()}};
        // Only presses after this count mark the answer to this send.
        const qsizetype before = target.arrivals.size();
        const double sent = double(clock.nsecsElapsed()) / 1e6;
        const int id =
            agent.send({{u"cmd"_s, u"perform_rpc"_s},
                        {u"destination"_s, u"user"_s},
                        {u"method"_s, u"pello.computer.click"_s},
                        {u"payload"_s, QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact))},
                        {u"timeout_ms"_s, 10000}});
        // Ten seconds, the same as the RPC's own timeout; on failure the loop stops and keeps the
        // samples it already has.
        if (!spinUntil([&] { return target.arrivals.size() > before; }, 10s)) {
            run.SkipWithError("the click never arrived");
            break;
        }
        samples.push_back(target.arrivals.last() - sent);
        // Waits for the RPC's reply so the next call never overlaps this one.
        agent.waitDone(id);
        // Slower than a double click, so every press is a single click.
        spinUntil([] { return false; }, 450ms);
    }
    // Unlike bench::report this keeps the minimum; with 30 samples the p95 index is min(29, 28) =
    // 28.
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        run.counters["median_ms"] = samples[samples.size() / 2];
        run.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
        run.counters["min_ms"] = samples.front();
    }
}
} // namespace

// Real time, because the latency is spent waiting on the event loop, not on this process's CPU.
BENCHMARK_CAPTURE(agentToClick, with_glide_520ms, 520ms)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(agentToClick, without_glide, 0ms)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
