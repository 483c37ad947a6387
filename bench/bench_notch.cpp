// What the notch costs the process: CPU while idle with the notch closed, CPU while listening with the
// logo animating and the edge glow shown, and resident memory at rest. Runs the real windows on an X
// server (scripts/bench-notch.sh), once with the OpenGL renderer and once with the one chosen for the
// machine, and prints the figures side by side.
#include "BenchSupport.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "guidance/EdgeGlowController.h"
#include "notch/FloatingWindows.h"
#include "notch/NotchPreview.h"
#include "notch/NotchWindowController.h"
#include "panel/Fonts.h"
#include "panel/PanelActions.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
using bench::cpuPercent;
using bench::report;
using bench::residentMiB;
using bench::run;
} // namespace

int main(int argc, char *argv[])
{
    if (!bench::measuringChild()) {
        QCoreApplication parent(argc, argv);
        return bench::compareRenderers(parent.arguments().mid(1), bench::rounds());
    }
    const platform::Rendering rendering = FloatingWindows::chooseRendering();
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    Fonts::registerFonts();
    QTemporaryDir dir;
    PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
    PelloState state;
    PanelActions actions;
    const auto screens = platform::createScreens();
    const auto system = platform::createWindowSystem();
    FloatingWindows windows(*system, *screens);
    NotchWindowController notch(state, settings, windows, actions);
    EdgeGlowController glow(state, settings, windows);
    notch.show();
    run(2000); // settle: first frames, font caches

    report("software renderer (1 = yes)", rendering == platform::Rendering::Software ? 1 : 0);
    report("resident memory at rest (notch mapped, glow unmapped), MiB", residentMiB());
    report("CPU idle, notch closed, % of one core", cpuPercent(seconds));

    // Listening with a live microphone: ears with the breathing logo, the glow grown and turning, the level
    // changing every 0.12 s as in the preview.
    NotchPreview preview(state, u"listening"_s);
    state.setMicLive(true);
    glow.update(true);
    run(1000);
    const QList<QQuickWindow *> animated{notch.window(), glow.window()};
    const bench::Animated withGlow = bench::measureAnimated(seconds, animated);
    report("CPU listening, logo and glow animating, % of one core", withGlow.cpuPercent);
    report("  frames per second (the most of any window)", withGlow.framesPerSecond);
    report("  CPU per frame, ms", withGlow.cpuMsPerFrame);
    settings.setEdgeGlow(false);
    glow.update(false);
    run(1000);
    const bench::Animated glowOff = bench::measureAnimated(seconds, animated);
    report("CPU listening, logo animating, glow off, % of one core", glowOff.cpuPercent);
    report("  frames per second, glow off", glowOff.framesPerSecond);
    report("  CPU per frame, glow off, ms", glowOff.cpuMsPerFrame);
    report("resident memory after animating, MiB", residentMiB());
    return 0;
}
