#pragma once

// Small helpers the benchmark programs share: the process's CPU time and resident memory, and running the
// event loop for a while or until something holds.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <functional>

namespace bench {

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

inline void run(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Percent of one core used by this process over `seconds` of the event loop.
inline double cpuPercent(int seconds)
{
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    run(seconds * 1000);
    return 100 * (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

// Spins the event loop until `done` holds, checking every millisecond (QTest::qWaitFor sleeps 10 ms
// between checks, which would swamp a round trip of a few milliseconds).
inline bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

} // namespace bench
