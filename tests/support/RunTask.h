#pragma once

#include "agent/PelloError.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// A task started now that runs while the caller goes on; wait() spins the event loop until it has ended and
// gives its value, or the error text ("timed out" when it does not end in time). The outcome lives in shared
// state, so a task that outlasts the wait writes into nothing that has gone.
template<typename T>
class PendingTask
{
public:
    explicit PendingTask(QCoro::Task<T> task)
        : m_outcome(std::make_shared<Outcome>())
    {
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
        }(std::move(task), m_outcome);
    }

    [[nodiscard]] bool done() const { return m_outcome->done; }

    std::pair<std::optional<T>, QString> wait(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        if (!QTest::qWaitFor([this] { return m_outcome->done; }, int(timeout.count())))
            return {std::nullopt, QStringLiteral("timed out")};
        return {std::move(m_outcome->value), m_outcome->error};
    }

private:
    struct Outcome
    {
        std::optional<T> value;
        QString error;
        bool done = false;
    };
    std::shared_ptr<Outcome> m_outcome;
};

// A task without a value, started now: wait() gives the error text, empty on success.
inline PendingTask<bool> startTask(QCoro::Task<> task)
{
    return PendingTask<bool>([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

// A task that ends at once with this value: for handlers that record their call and answer straight away,
// written as plain lambdas, so what they capture is used before they return.
template<typename T>
QCoro::Task<T> readyTask(T value)
{
    co_return value;
}

// Runs a task to its end while the event loop spins: its value, or the error text.
template<typename T>
std::pair<std::optional<T>, QString> runTask(QCoro::Task<T> task,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    return PendingTask<T>(std::move(task)).wait(timeout);
}

// The same for a task without a value: the error text, empty on success.
inline QString runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    return startTask(std::move(task)).wait(timeout).second;
}
