#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

// Targets of the agent's requests that other components provide: the whiteboard, the integration pins
// and the account's scheduled-task results. Until one is plugged in, its requests are answered and
// show nothing.

class Whiteboard
{
public:
    virtual ~Whiteboard() = default;
    virtual void open(const QString &title) = 0;
    // Items are string-keyed maps.
    virtual void draw(const QJsonArray &items) = 0;
    virtual void clear() = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
};

class IntegrationPins
{
public:
    virtual ~IntegrationPins() = default;
    virtual void show(const QString &provider, const QString &state, const QString &label) = 0;
};

struct TaskResult
{
    QString taskTitle;
    QString text;
};

class TaskResults
{
public:
    virtual ~TaskResults() = default;
    // Results not yet delivered, marked delivered; empty on any failure.
    virtual QCoro::Task<QList<TaskResult>> newResults() = 0;
};
