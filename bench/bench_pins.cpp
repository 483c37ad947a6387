// What the integration pins cost the process: CPU with finished pins standing (nothing animates), with a
// working pin (its dots animate on every frame), and once the last pin has gone and the window has left
// the screen; the memory the window adds. Runs the real window on an X server (scripts/test-env.sh);
// prints one line per figure.
#include "BenchSupport.h"
#include "account/IntegrationPinController.h"
#include "notch/FloatingWindows.h"
#include "panel/Fonts.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    Fonts::registerFonts();
    const auto screens = platform::createScreens();
    const auto system = platform::createWindowSystem();
    FloatingWindows windows(*system, *screens);

    // Finished pins that stay while measured.
    IntegrationPinController standing(windows, {std::chrono::hours(1), 400ms});
    const double before = bench::residentMiB();
    standing.show(u"gmail"_s, u"done"_s, u"3 neue Mails gelesen"_s);
    standing.show(u"calendar"_s, u"done"_s, u"Termin um 15:00 eingetragen"_s);
    standing.show(u"notion"_s, u"error"_s, u"Keine Verbindung zu Notion"_s);
    bench::run(3000); // slid in, springs at rest
    std::printf("resident memory added by the pins window with three pins: %.1f MiB\n", bench::residentMiB() - before);
    std::printf("CPU at rest, three finished pins shown: %.2f %% of one core over %d s\n", bench::cpuPercent(seconds),
                seconds);

    standing.show(u"slack"_s, u"working"_s, u"Schreibe an Jana …"_s);
    bench::run(1000);
    std::printf("CPU with one working pin (its dots animating): %.1f %% of one core over %d s\n",
                bench::cpuPercent(seconds), seconds);

    // A pin that goes: done, it leaves after its time, and then the window.
    IntegrationPinController going(windows, {500ms, 400ms});
    going.show(u"gmail"_s, u"done"_s, u"Fertig"_s);
    standing.show(u"slack"_s, u"done"_s, u"Gesendet"_s);
    bench::run(2000);
    std::printf("window shown after its last pin went: %s\n", going.windowShown() ? "yes" : "no");
    std::printf("CPU with that window gone and three finished pins in the other: %.2f %% of one core over %d s\n",
                bench::cpuPercent(seconds), seconds);
    return 0;
}
