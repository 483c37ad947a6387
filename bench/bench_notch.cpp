// What the notch costs the process: CPU while idle with the notch closed, CPU while listening with the
// logo animating and the edge glow shown, and resident memory at rest. Runs the real windows on an X
// server (scripts/bench-notch.sh); prints one line per figure.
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
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
using bench::cpuPercent;
using bench::residentMiB;
using bench::run;
} // namespace

int main(int argc, char *argv[])
{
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
