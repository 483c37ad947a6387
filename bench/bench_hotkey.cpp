// Push-to-talk sampler at rest: the process's CPU share with the sampler (resting until a key goes down),
// without it, and with it sampling sixty times a second as while a key is held; the cost of one sample. Needs an X
// display (scripts/bench-hotkey.sh provides the test desktop). PELLO_BENCH_IDLE_SECONDS sets the idle run (10 s).
#include "input/PushToTalkSampler.h"
#include "platform/x11/X11KeyState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Counts the samples, to show the rate the timer really achieves; `canRest` false keeps the sampler
// sampling at 60 Hz as it does while a key is held.
class CountingKeys : public platform::X11KeyState
{
public:
    explicit CountingKeys(bool canRest)
        : m_canRest(canRest)
    {
    }
    void refresh() override
    {
        ++samples;
        X11KeyState::refresh();
    }
    bool watchKeyPresses(std::function<void()> wake) override
    {
        return m_canRest && X11KeyState::watchKeyPresses(std::move(wake));
    }
    long samples = 0;

private:
    bool m_canRest;
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void idleCpu(benchmark::State &run)
{
    // 0: no sampler, 1: the sampler at rest, 2: the sampler kept sampling (as while a key is held).
    const bool withSampler = run.range(0) != 0;
    const int seconds = qEnvironmentVariableIntValue("PELLO_BENCH_IDLE_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("PELLO_BENCH_IDLE_SECONDS")
                            : 10;
    for (auto _ : run) {
        auto keys = std::make_unique<CountingKeys>(run.range(0) == 1);
        CountingKeys *counter = keys.get();
        std::unique_ptr<PushToTalkSampler> sampler;
        if (withSampler)
            sampler = std::make_unique<PushToTalkSampler>(std::move(keys));

        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        const double cpuBefore = processCpuSeconds();
        wall.start();
        loop.exec();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        run.SetIterationTime(elapsed);
        run.counters["cpu_percent"] = 100.0 * cpu / elapsed;
        run.counters["samples_per_s"] = withSampler ? double(counter->samples) / elapsed : 0.0;
    }
}
BENCHMARK(idleCpu)->ArgName("sampler")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

// One sample with nothing held: the keymap round trip and the detector's step.
void sampleAtRest(benchmark::State &run)
{
    platform::X11KeyState keys;
    PushToTalkHotkey hotkey;
    for (auto _ : run) {
        keys.refresh();
        hotkey.tick(PushToTalkHotkey::Clock::now(), keys);
    }
}
BENCHMARK(sampleAtRest)->Unit(benchmark::kMicrosecond);

// The extra round trip a sample makes while Control is held.
void pointerQuery(benchmark::State &run)
{
    platform::X11KeyState keys;
    for (auto _ : run)
        benchmark::DoNotOptimize(keys.anyMouseButtonDown());
}
BENCHMARK(pointerQuery)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "bench_hotkey needs an X display (scripts/bench-hotkey.sh provides one)\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
