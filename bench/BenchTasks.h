#pragma once

// Shared by the benchmarks that time asynchronous calls: run a task to its end, report the spread.

#include "BenchSupport.h"

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bench {

// Runs a task to its end; false when it failed or took too long.
inline bool finish(QCoro::Task<> task)
{
    auto state = std::make_shared<std::pair<bool, bool>>(false, false); // done, ok
    [](QCoro::Task<> t, std::shared_ptr<std::pair<bool, bool>> s) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            s->second = true;
        } catch (const std::exception &) {
        }
        s->first = true;
    }(std::move(task), state);
    return spinUntil([&] { return state->first; }) && state->second;
}

// Runs a task with a value to its end; none when it failed or took too long.
template<typename T>
std::optional<T> result(QCoro::Task<T> task)
{
    struct State
    {
        bool done = false;
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            s->value = co_await std::move(t);
        } catch (const std::exception &) {
        }
        s->done = true;
    }(std::move(task), state);
    if (!spinUntil([&] { return state->done; }))
        return std::nullopt;
    return std::move(state->value);
}

// Median, 95th percentile and maximum of samples in milliseconds, as counters with that prefix.
inline void report(benchmark::State &run, std::vector<double> samples, const std::string &prefix = {})
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    run.counters[prefix + "median_ms"] = samples[samples.size() / 2];
    run.counters[prefix + "p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    run.counters[prefix + "max_ms"] = samples.back();
}

} // namespace bench
