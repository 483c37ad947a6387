// What the chat panel costs: the time from opening the chat to the first frame of the open panel (empty
// and with a history of 200 turns), the CPU of the process at rest with that chat open, frame times
// while scrolling through it, and the time from choosing a settings page to its first frame. Runs the real
// notch window on an X server:
//   scripts/test-env.sh build/bench/bench_chat [seconds at rest]
#include "BenchSupport.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "computer/ScreenSnapshot.h"
#include "notch/FloatingWindows.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchWindowController.h"
#include "panel/Fonts.h"
#include "panel/PanelActions.h"
#include "panel/PanelModel.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
using bench::cpuPercent;
using bench::run;
using bench::spinUntil;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

QList<ChatTurn> sampleHistory(int turns)
{
    QList<ChatTurn> history;
    for (int i = 0; i < turns; ++i) {
        ChatTurn turn;
        turn.question = u"Frage %1: Wo finde ich in diesem Programm die Einstellungen für den Export?"_s.arg(i + 1);
        turn.answer = u"Oben rechts im Menü „Datei“ unter „Exportieren …“. Dort stellst du Format und Qualität ein; "
                      u"ich habe dir den Eintrag eingekreist."_s;
        turn.spoken = i % 3 == 0;
        turn.date = QDateTime::currentDateTimeUtc().addSecs(qint64(i - turns) * 60);
        history.append(turn);
    }
    return history;
}

// Frames the window has shown since `reset`, stamped on whichever thread renders. The stamps are shared
// with the connection, so a frame rendered while the program ends finds them still there.
class FrameClock
{
public:
    explicit FrameClock(QQuickWindow *window)
        : m_state(std::make_shared<State>())
    {
        m_state->clock.start();
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [state = m_state] {
                const std::lock_guard lock(state->mutex);
                state->frames.push_back(double(state->clock.nsecsElapsed()) / 1e6);
            },
            Qt::DirectConnection);
    }
    void reset()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->frames.clear();
    }
    [[nodiscard]] double now() const { return double(m_state->clock.nsecsElapsed()) / 1e6; }
    [[nodiscard]] std::vector<double> frames() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->frames;
    }

private:
    struct State
    {
        QElapsedTimer clock;
        std::mutex mutex;
        std::vector<double> frames;
    };
    std::shared_ptr<State> m_state;
};

// Opens the chat `runs` times from a closed notch; each time, milliseconds until the first frame shown
// after the chat view was built, and until the view was built.
void measureOpening(PelloState &state, NotchWindowController &notch, FrameClock &clock, const char *what, int runs)
{
    std::vector<double> firstFrame, built;
    for (int i = 0; i < runs; ++i) {
        state.setPanel(std::nullopt);
        run(700); // closed, the chat faded out and unloaded
        clock.reset();
        const double start = clock.now();
        notch.model()->openChat();
        const double ready = clock.now();
        if (!notch.window()->rootObject()->findChild<QObject *>(u"chatModel"_s)) {
            std::printf("the chat view was not built\n");
            return;
        }
        if (!spinUntil([&] { return !clock.frames().empty(); }, std::chrono::seconds(5))) {
            std::printf("no frame after opening\n");
            return;
        }
        firstFrame.push_back(clock.frames().front() - start);
        built.push_back(ready - start);
    }
    std::printf(
        "open the chat (%s) to its first frame: median %.1f ms, p95 %.1f ms (view built after %.1f ms; %d runs)\n",
        what, percentile(firstFrame, 0.5), percentile(firstFrame, 0.95), percentile(built, 0.5), runs);
}
// Switches the open settings panel `runs` times between the pages that need no account; each time,
// milliseconds until the first frame shown after the new page was built, and until it was built.
void measurePageSwitch(PelloState &state, NotchWindowController &notch, FrameClock &clock, int runs)
{
    const SettingsPage pages[] = {SettingsPage::Talking, SettingsPage::Interface, SettingsPage::Permissions,
                                  SettingsPage::Privacy, SettingsPage::About,     SettingsPage::Voice};
    state.setPanel(PelloPanel::Settings);
    run(1000);
    std::vector<double> firstFrame, built;
    for (int i = 0; i < runs; ++i) {
        run(400); // the previous page's fade has ended and nothing draws
        clock.reset();
        const double start = clock.now();
        state.setSettingsPage(pages[size_t(i) % std::size(pages)]);
        const double ready = clock.now();
        if (!spinUntil([&] { return !clock.frames().empty(); }, std::chrono::seconds(5))) {
            std::printf("no frame after switching the settings page\n");
            return;
        }
        firstFrame.push_back(clock.frames().front() - start);
        built.push_back(ready - start);
    }
    if (!notch.window()->rootObject()->findChild<QObject *>(u"pageContent_voice"_s))
        std::printf("the settings pages were not shown\n");
    std::printf("switch the settings page to its first frame: median %.1f ms, p95 %.1f ms (page built after %.1f ms; "
                "%d runs)\n",
                percentile(firstFrame, 0.5), percentile(firstFrame, 0.95), percentile(built, 0.5), runs);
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
    PanelActions actions;
    actions.send = [](const QString &) {};
    PanelModel panel(state, settings, nullptr, actions);
    const auto screens = platform::createScreens();
    const auto system = platform::createWindowSystem();
    FloatingWindows windows(*system, *screens);
    NotchWindowController notch(state, settings, windows, actions, &panel);
    notch.show();
    FrameClock clock(notch.window());
    run(2000); // settle: first frames, font caches

    measureOpening(state, notch, clock, "empty", 20);
    state.setHistory(sampleHistory(200));
    measureOpening(state, notch, clock, "200 turns", 20);

    // At rest: the open chat at the end of its 200 turns, the composer focused. For its first 10 s the caret
    // blinks; then it stands still.
    run(1000);
    clock.reset();
    const double blinking = cpuPercent(9);
    std::printf("CPU with the chat of 200 turns open, caret blinking: %.2f %% of one core, %.1f frames/s over 9 s\n",
                blinking, double(clock.frames().size()) / 9);
    run(1000);
    clock.reset();
    const double rest = cpuPercent(seconds);
    std::printf("CPU at rest, chat of 200 turns open: %.2f %% of one core, %.1f frames/s over %d s\n", rest,
                double(clock.frames().size()) / seconds, seconds);

    // Scrolling from the end towards the start at 600 points a second, one step per 16 ms, as a wheel or a
    // flick moves it, for the same number of seconds.
    auto *list = notch.window()->rootObject()->findChild<QQuickItem *>(u"messageList"_s);
    if (!list) {
        std::printf("no message list\n");
        return 1;
    }
    QTimer step;
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout, list, [list] {
        const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
        list->setProperty("contentY", std::max(top, list->property("contentY").toDouble() - 600 * 0.016));
    });
    clock.reset();
    const double start = clock.now();
    const double cpuBefore = bench::cpuSeconds();
    step.start();
    spinUntil([&] { return list->property("atYBeginning").toBool(); }, std::chrono::seconds(seconds));
    step.stop();
    const double elapsed = clock.now() - start;
    const double cpu = 100 * (bench::cpuSeconds() - cpuBefore) / (elapsed / 1000);
    const std::vector<double> frames = clock.frames();
    std::vector<double> intervals;
    for (size_t i = 1; i < frames.size(); ++i)
        intervals.push_back(frames[i] - frames[i - 1]);
    std::printf("scrolling through 200 turns (%.1f s, %zu frames, %.0f frames/s, CPU %.0f %%): frame interval "
                "median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                elapsed / 1000, frames.size(), double(frames.size()) / (elapsed / 1000), cpu,
                percentile(intervals, 0.5), percentile(intervals, 0.95),
                intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));

    measurePageSwitch(state, notch, clock, 30);
    return 0;
}
