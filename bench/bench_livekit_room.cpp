// The room client on loopback against the scripted agent: RPC round trip program → agent → program,
// and the time from connect() until the agent is present. Needs the LiveKit server of ./pello bench.
#include "BenchTasks.h"
#include "LiveKitRig.h"
#include "livekit/LiveKitRoom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using bench::finish;
using bench::report;
using bench::spinUntil;

// Each call gives a fresh room name from a random 64-bit number in base 36, so an iteration never
// shares a room with the agent of an earlier one.
QString uniqueRoom()
{
    return u"bench-"_s + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Converts the timer's nanoseconds to milliseconds: 2 500 000 ns gives 2.5.
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

static void rpcRoundTrip(benchmark::State &run)
{
    const auto server = rig::sharedServer();
    if (!server) {
        run.SkipWithError("needs the LiveKit server of ./pello bench");
        return;
    }
    const QString room = uniqueRoom();
    rig::ScriptedAgent agent;
    // The agent must be running, ready and answering "pello.bench" before the client connects, or
    // the timed RPC would have no one to reply.
    if (!agent.start({.server = *server, .room = room}) || !agent.waitReady()
        || !agent.registerRpc(u"pello.bench"_s, u"{\"ok\":true}"_s)) {
        run.SkipWithError("the scripted agent did not start");
        return;
    }
    lk::LiveKitRoom client;
    const QString token = rig::mintToken(server->key, server->secret, {.identity = u"pello-bench"_s, .room = room});
    if (!finish(client.connect(server->url, token))) {
        run.SkipWithError("connect failed");
        return;
    }
    // One connection serves all iterations, so each sample is only the RPC's round trip, not
    // connection setup.
    std::vector<double> samples;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        // The room comes in as a parameter rather than a capture: a coroutine lambda's captures
        // die with the temporary lambda, while parameters are kept in the coroutine frame.
        const bool ok = finish([](lk::LiveKitRoom *room) -> QCoro::Task<> {
            co_await room->performRpc(u"agent"_s, u"pello.bench"_s, u"{\"n\":1}"_s, 5s, 2s);
        }(&client));
        // The sample is kept even when the RPC failed, before the run is ended.
        samples.push_back(msSince(timer));
        if (!ok) {
            run.SkipWithError("an RPC failed");
            break;
        }
    }
    report(run, std::move(samples));
    finish(client.disconnect());
}
// Wall-clock time, because the round trip waits on the network rather than on this thread's CPU.
BENCHMARK(rpcRoundTrip)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

// From connect() until remoteParticipants() holds the agent, into a room the agent already waits in.
static void connectToAgentPresent(benchmark::State &run)
{
    const auto server = rig::sharedServer();
    if (!server) {
        run.SkipWithError("needs the LiveKit server of ./pello bench");
        return;
    }
    std::vector<double> samples;
    for (auto _ : run) {
        // Room, agent and token setup are paused out, so only the connect and the wait for the
        // agent count.
        run.PauseTiming();
        const QString room = uniqueRoom();
        rig::ScriptedAgent agent;
        if (!agent.start({.server = *server, .room = room}) || !agent.waitReady()) {
            run.SkipWithError("the scripted agent did not start");
            break;
        }
        lk::LiveKitRoom client;
        const QString token = rig::mintToken(server->key, server->secret, {.identity = u"pello-bench"_s, .room = room});
        run.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        // The connect task is kept, not finished, so polling for the agent starts while the
        // connect is still running; it is finished after timing pauses.
        auto connecting = client.connect(server->url, token);
        const bool present = spinUntil([&] {
            const auto others = client.remoteParticipants();
            return std::any_of(others.begin(), others.end(),
                               [](const lk::RemoteParticipant &p) { return p.kind == lk::ParticipantKind::Agent; });
        });
        samples.push_back(msSince(timer));

        // Teardown is paused out as well, and the presence check waits until client and agent are
        // torn down, so a failing iteration leaves nothing running.
        run.PauseTiming();
        finish(std::move(connecting));
        finish(client.disconnect());
        agent.quit();
        run.ResumeTiming();
        if (!present) {
            run.SkipWithError("the agent never appeared");
            break;
        }
    }
    report(run, std::move(samples));
}
// Only 15 iterations, since each one starts its own agent.
BENCHMARK(connectToAgentPresent)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
