// What the notch costs the process: CPU while idle with the notch closed, CPU while listening with the
// logo animating and the edge glow shown, and resident memory at rest. Runs the real windows on an X
// server (scripts/bench-notch.sh); prints one line per figure.
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "computer/ScreenSnapshot.h"
#include "guidance/EdgeGlowController.h"
#include "notch/NotchPreview.h"
#include "notch/NotchWindowController.h"
#include "panel/Fonts.h"
#include "panel/PanelActions.h"
#include "platform/Screens.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void run(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Percent of one core used by this process over `seconds` of the event loop.
double cpuPercent(int seconds)
{
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    run(seconds * 1000);
    return 100 * (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    Fonts::registerFonts();
    QTemporaryDir dir;
    PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
    PelloState state;
    OwnWindows own;
    PanelActions actions;
    const auto screens = platform::createScreens();
    NotchWindowController notch(state, settings, *screens, own, actions);
    EdgeGlowController glow(state, settings, *screens, own);
    notch.show();
    run(2000); // settle: first frames, font caches

    std::printf("resident memory at rest: %.1f MiB\n", residentMiB());
    std::printf("CPU idle, notch closed: %.2f %% of one core over %d s\n", cpuPercent(seconds), seconds);

    // Listening with a live microphone: ears with the breathing logo, the glow grown and turning, the level
    // changing every 0.12 s as in the preview.
    NotchPreview preview(state, u"listening"_s);
    state.setMicLive(true);
    glow.update(true);
    run(1000);
    std::printf("CPU listening, logo and glow animating: %.1f %% of one core over %d s\n", cpuPercent(seconds), seconds);
    settings.setEdgeGlow(false);
    glow.update(false);
    run(1000);
    std::printf("CPU listening, logo animating, glow off: %.1f %% of one core over %d s\n", cpuPercent(seconds), seconds);
    std::printf("resident memory after animating: %.1f MiB\n", residentMiB());
    return 0;
}
