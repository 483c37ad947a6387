// Cost of the observable state on the hot paths: the level meter writes 30–60 times a second.
#include "app/PelloState.h"

#include <benchmark/benchmark.h>

static void levelWrite(benchmark::State &run)
{
    PelloState state;
    int observed = 0;
    QObject::connect(&state, &PelloState::levelChanged, [&observed] { ++observed; });
    double level = 0;
    for (auto _ : run) {
        level = level > 0.9 ? 0.0 : level + 0.01;
        state.setLevel(level);
    }
    benchmark::DoNotOptimize(observed);
}
BENCHMARK(levelWrite);

static void transcriptAppend(benchmark::State &run)
{
    PelloState state;
    QString text;
    for (auto _ : run) {
        text += QStringLiteral("wort ");
        if (text.size() > 2000)
            text.clear();
        state.setTranscript(text);
    }
}
BENCHMARK(transcriptAppend);

BENCHMARK_MAIN();
