// A screenshot for the agent on the X server of the test desktop (1512 × 982 there): the whole path
// (capture without our window, cursor, scale to 1440 × 935, JPEG 72), its parts, and ImageMagick's
// `import -window root` doing the same job as the baseline. Run through scripts/bench-snapshot.sh.
#include "agent/ScreenshotProvider.h"
#include "computer/ScreenSnapshot.h"
#include "platform/x11/X11Platform.h"
#include "platform/x11/X11ScreenCapture.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Something like a desktop with text and colour, so the encoder has real work.
class BusyWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(40, 70, 120));
        gradient.setColorAt(1, QColor(220, 180, 90));
        painter.fillRect(QRect(QPoint(), size()), gradient);
        painter.setFont(QFont(u"sans"_s, 11));
        for (int y = 20, line = 0; y < height(); y += 18, ++line) {
            painter.fillRect(QRect(30, y - 13, width() / 2, 16),
                             line % 7 == 0 ? QColor(255, 255, 255) : Qt::transparent);
            painter.setPen(line % 5 == 0 ? Qt::darkRed : Qt::black);
            painter.drawText(34, y,
                             u"%1  Zeile mit etwas Text, Zahlen 3,14 und Umlauten äöü — Pello misst hier."_s.arg(line));
        }
    }
};

class OwnWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::black); }
};

// Long-lived like in the application: each repetition runs against warm connections and buffers.
struct Desktop
{
    BusyWindow busy;
    OwnWindow notch;
    platform::OwnWindows own;
    platform::X11Screens screens;
    platform::X11PermissionService permissions;
    ScreenSnapshot snapshot{screens, permissions, own, std::make_unique<platform::X11ScreenCapture>()};
    platform::X11ScreenCapture capture;
};

Desktop *desktop = nullptr;

void snapshot(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto image = QCoro::waitFor(desktop->snapshot.capture(ScreenshotProvider::maxWidth, std::nullopt, {}));
        if (!image) {
            state.SkipWithError("capture failed");
            return;
        }
        bytes = image->data.size();
        state.counters["width"] = image->width;
    }
    state.counters["jpegKiB"] = double(bytes) / 1024;
}

void captureAndScale(benchmark::State &state)
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    const QSize output = ScreenSnapshot::outputSize(area.size(), ScreenSnapshot::scaleFor(1440, area.width()));
    const QList<quintptr> excluded = desktop->own.nativeIds();
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop->capture.capture(area, output, excluded));
}

void encodeJpeg(benchmark::State &state)
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    const QSize output = ScreenSnapshot::outputSize(area.size(), ScreenSnapshot::scaleFor(1440, area.width()));
    const QImage image = desktop->capture.capture(area, output, {}).value_or(QImage());
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenSnapshot::encodeJpeg(image));
}

// The same picture from ImageMagick: root window, scaled to 1440 wide, JPEG 72, to a pipe.
void importWindowRoot(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess import;
        import.start(u"import"_s,
                     {u"-window"_s, u"root"_s, u"-resize"_s, u"1440x"_s, u"-quality"_s, u"72"_s, u"jpg:-"_s});
        if (!import.waitForFinished(30000) || import.exitCode() != 0) {
            state.SkipWithError("import failed");
            return;
        }
        benchmark::DoNotOptimize(import.readAllStandardOutput());
    }
}

// Every run is one screenshot; the median of the repetitions is the figure to read.
void perRun(benchmark::internal::Benchmark *b, int runs)
{
    b->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(snapshot)->Apply([](auto *b) { perRun(b, 40); });
BENCHMARK(captureAndScale)->Apply([](auto *b) { perRun(b, 40); });
BENCHMARK(encodeJpeg)->Apply([](auto *b) { perRun(b, 40); });
BENCHMARK(importWindowRoot)->Apply([](auto *b) { perRun(b, 20); });

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "bench_snapshot needs an X display (scripts/bench-snapshot.sh provides one)\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    Desktop scene;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    scene.busy.setFlags(Qt::FramelessWindowHint);
    scene.busy.setGeometry(screen);
    scene.busy.show();
    scene.notch.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    scene.notch.setGeometry(screen.center().x() - 95, 0, 190, 32);
    scene.notch.show();
    if (!QTest::qWaitForWindowExposed(&scene.busy) || !QTest::qWaitForWindowExposed(&scene.notch))
        return 1;
    scene.own.add(&scene.notch);
    QCursor::setPos(screen.center());
    QTest::qWait(200); // let the compositor settle, so import sees the same screen
    desktop = &scene;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
