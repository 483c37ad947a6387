#pragma once

// Small helpers the benchmark programs share: the process's CPU time and resident memory, and running the
// event loop for a while or until something holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// Frames presented by the process's Qt Quick windows, counted per window. On a loaded machine the
// animations get fewer frames than they ask for, so CPU per frame tells more than CPU per second alone.
class FrameCounter
{
public:
    FrameCounter()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            watch(qobject_cast<QQuickWindow *>(window));
    }
    void watch(QQuickWindow *window)
    {
        if (!window || m_counts.contains(window))
            return;
        m_counts.insert(window, 0);
        m_connections.append(QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this, window] { ++m_counts[window]; }, Qt::DirectConnection));
    }
    ~FrameCounter()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    FrameCounter(const FrameCounter &) = delete;
    FrameCounter &operator=(const FrameCounter &) = delete;
    // The most frames any one window presented: the rate the animation ran at.
    [[nodiscard]] qint64 frames() const
    {
        qint64 most = 0;
        for (qint64 count : m_counts)
            most = std::max(most, count);
        return most;
    }

private:
    QHash<QQuickWindow *, qint64> m_counts;
    QList<QMetaObject::Connection> m_connections;
};

// CPU over `seconds` of the event loop, with the frames of the given windows: percent of one core, frames per
// second, and milliseconds of CPU per frame (0 when nothing was drawn).
struct Animated
{
    double cpuPercent = 0;
    double framesPerSecond = 0;
    double cpuMsPerFrame = 0;
};
inline Animated measureAnimated(int seconds, const QList<QQuickWindow *> &windows)
{
    FrameCounter counter;
    for (QQuickWindow *window : windows)
        counter.watch(window);
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    run(seconds * 1000);
    const double cpu = cpuSeconds() - before;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const qint64 frames = counter.frames();
    return {100 * cpu / elapsed, double(frames) / elapsed, frames > 0 ? 1000 * cpu / double(frames) : 0};
}

// Rounds of each child for compareRenderers: PELLO_BENCH_ROUNDS, 1 by default.
inline int rounds()
{
    return std::max(1, qEnvironmentVariableIntValue("PELLO_BENCH_ROUNDS"));
}

inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One figure of a measuring child: "=<label>\t<value>" on standard output, read by compareRenderers.
inline void report(const char *label, double value)
{
    std::printf("=%s\t%.3f\n", label, value);
    std::fflush(stdout);
}

// Inside the children compareRenderers starts; they measure and report.
inline bool measuringChild()
{
    return qEnvironmentVariableIsSet("PELLO_BENCH_CHILD");
}

// Runs this program again as children, alternately with the OpenGL renderer (as before) and with the one
// the program picks for this machine (PELLO_RENDERER unset), `rounds` times each, and prints every figure
// of both side by side: the median, and the range when there are several rounds. The load average is
// printed before and after, since other work on the machine moves every figure.
inline int compareRenderers(const QStringList &arguments, int rounds)
{
    const QString forced = qEnvironmentVariable("PELLO_RENDERER");
    const QStringList variants =
        forced.isEmpty() ? QStringList{QStringLiteral("opengl"), QString()} : QStringList{forced};
    QStringList labels;
    QMap<QString, QList<double>> figures[2];
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype v = 0; v < variants.size(); ++v) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PELLO_BENCH_CHILD"), QStringLiteral("1"));
            if (variants[v].isEmpty())
                environment.remove(QStringLiteral("PELLO_RENDERER"));
            else
                environment.insert(QStringLiteral("PELLO_RENDERER"), variants[v]);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), arguments);
            child.waitForFinished(-1);
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                if (!line.startsWith('='))
                    continue;
                const QString label = QString::fromUtf8(line.mid(1)).section(QLatin1Char('\t'), 0, 0);
                const double value = line.mid(1).split('\t').value(1).toDouble();
                if (!labels.contains(label))
                    labels.append(label);
                figures[v][label].append(value);
            }
        }
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    auto cell = [](QList<double> values) {
        if (values.isEmpty())
            return QStringLiteral("-");
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        if (values.size() == 1)
            return QString::number(median, 'f', 2);
        return QStringLiteral("%1 (%2–%3)")
            .arg(median, 0, 'f', 2)
            .arg(values.first(), 0, 'f', 2)
            .arg(values.last(), 0, 'f', 2);
    };
    if (variants.size() == 2)
        std::printf("| What | OpenGL renderer (before) | renderer chosen here |\n|---|---|---|\n");
    else
        std::printf("| What | PELLO_RENDERER=%s |\n|---|---|\n", qPrintable(forced));
    for (const QString &label : labels) {
        if (variants.size() == 2)
            std::printf("| %s | %s | %s |\n", qPrintable(label), qPrintable(cell(figures[0].value(label))),
                        qPrintable(cell(figures[1].value(label))));
        else
            std::printf("| %s | %s |\n", qPrintable(label), qPrintable(cell(figures[0].value(label))));
    }
    return 0;
}

} // namespace bench
