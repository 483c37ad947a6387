// What the overlay costs the process: CPU at rest with the agent's marks shown and after the window has
// left the screen, CPU while the user draws ink (one sample per 60 Hz frame), the ink path's cost per
// sample, and the memory the window adds. Runs the real window on an X server (scripts/test-env.sh);
// prints one line per figure.
#include "BenchSupport.h"
#include "app/PelloSettings.h"
#include "guidance/OverlayPaths.h"
#include "guidance/ScreenOverlayController.h"
#include "notch/FloatingWindows.h"
#include "panel/Fonts.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using bench::cpuPercent;
using bench::residentMiB;
using bench::run;

QPointF inkPoint(int i)
{
    return {300 + 2.5 * i, 500 + 120 * std::sin(i / 25.0)};
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    Fonts::registerFonts();
    QTemporaryDir dir;
    PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
    const auto screens = platform::createScreens();
    const auto system = platform::createWindowSystem();
    FloatingWindows windows(*system, *screens);
    ScreenOverlayController::Timing timing;
    timing.pointHide = timing.shapeHide = 3600s; // stays up while measured
    ScreenOverlayController overlay(settings, windows, nullptr, timing);

    // The ink path of one stroke, rebuilt on every sample: its cost for a stroke of 400 samples (the stroke
    // of a long turn at the 2-point spacing).
    OverlayPaths::Polyline stroke;
    for (int i = 0; i < 400; ++i)
        stroke.append(inkPoint(i));
    QElapsedTimer timer;
    timer.start();
    constexpr int rounds = 2000;
    qsizetype characters = 0;
    for (int i = 0; i < rounds; ++i)
        characters += OverlayPaths::inkSvg(stroke).size();
    std::printf("ink path of 400 samples: %.1f µs (%lld characters)\n", double(timer.nsecsElapsed()) / 1e3 / rounds,
                static_cast<long long>(characters / rounds));

    const double before = residentMiB();
    overlay.point(0.6, 0.3, u"Auf „Neu“ klicken"_s);
    overlay.add(OverlayShape::circle(QRectF(600, 200, 240, 80), u"Hier speichern"_s));
    overlay.add(OverlayShape::arrow({300, 420}, {560, 250}, u"Dann hier"_s));
    overlay.add(OverlayShape::highlight(QRectF(900, 420, 320, 120)));
    run(2000); // drawn on, cursor arrived
    std::printf("resident memory added by the overlay window with marks: %.1f MiB\n", residentMiB() - before);
    std::printf("CPU at rest, cursor and three marks shown: %.2f %% of one core over %d s\n", cpuPercent(seconds),
                seconds);

    // The user draws: one sample per frame, as a steady mouse would give.
    overlay.beginInk();
    int sample = 0;
    QTimer draw;
    QObject::connect(&draw, &QTimer::timeout, &overlay, [&] {
        const QPointF local = inkPoint(sample++ % 400);
        overlay.addInk(overlay.screenFrame().topLeft() + local);
    });
    draw.start(16);
    std::printf("CPU while drawing ink at 60 samples/s over the marks: %.1f %% of one core over %d s\n",
                cpuPercent(seconds), seconds);
    overlay.clear();
    run(1000);
    std::printf("CPU while drawing ink at 60 samples/s alone: %.1f %% of one core over %d s\n", cpuPercent(seconds),
                seconds);
    draw.stop();
    overlay.endInk();
    run(4000); // faded, emptied, ordered out
    std::printf("window shown after clear and ink removal: %s\n", overlay.windowShown() ? "yes" : "no");
    std::printf("resident memory added by the overlay, once ordered out: %.1f MiB\n", residentMiB() - before);
    std::printf("CPU idle, overlay ordered out: %.2f %% of one core over %d s\n", cpuPercent(seconds), seconds);
    return 0;
}
