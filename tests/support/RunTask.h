#pragma once

#include "agent/PelloError.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// Runs a task to its end while the event loop spins: its value, or the error text ("timed out" when it
// does not end in time). The outcome lives in shared state, so a task that outlasts the timeout writes
// into nothing that has gone.
template<typename T>
std::pair<std::optional<T>, QString> runTask(QCoro::Task<T> task,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    struct Outcome
    {
        std::optional<T> value;
        QString error;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<T> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            o->value = co_await std::move(t);
        } catch (const std::exception &e) {
            o->error = describeError(e);
            // An error without a text must not read as success.
            if (o->error.isEmpty())
                o->error = QStringLiteral("(error)");
        }
        o->done = true;
    }(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome->done; }, int(timeout.count())))
        return {std::nullopt, QStringLiteral("timed out")};
    return {std::move(outcome->value), outcome->error};
}

// The same for a task without a value: the error text, empty on success.
inline QString runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    auto withValue = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    return runTask(withValue(std::move(task)), timeout).second;
}
