// What the executor spends besides its deliberate waits: finding the desktop entry for "open_app" in an
// applications folder of 100 or 400 entries (every request reads the folder afresh, so newly installed
// applications are found), and cutting a text for "type" into pieces at grapheme boundaries.
#include "base/TextPieces.h"
#include "computer/ComputerControl.h"
#include "platform/xdg/XdgAppLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void findDesktopEntry(benchmark::State &run)
{
    QTemporaryDir dir;
    const int count = int(run.range(0));
    for (int i = 0; i < count; ++i) {
        QFile file(dir.filePath(u"org.example.App%1.desktop"_s.arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            run.SkipWithError("cannot write the entries");
        file.write(u"[Desktop Entry]\nType=Application\nName=Application %1\nGenericName=Something\n"
                   "Comment=An application of the benchmark\nExec=/bin/true --app %1 %U\nIcon=app%1\n"
                   "Categories=Utility;\nMimeType=text/plain;\n"_s.arg(i)
                       .toUtf8());
    }
    QFile chromium(dir.filePath(u"chromium.desktop"_s));
    if (!chromium.open(QIODevice::WriteOnly))
        run.SkipWithError("cannot write the entries");
    chromium.write("[Desktop Entry]\nType=Application\nName=Chromium\nExec=/bin/true %U\n");
    chromium.close();

    const platform::XdgAppLauncher launcher({dir.path()});
    // "Google Chrome" matches by executable alias only: all three passes run.
    for (auto _ : run) {
        auto entry = launcher.find(u"Google Chrome"_s);
        if (!entry)
            run.SkipWithError("Chromium not found");
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(findDesktopEntry)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void typingPieces(benchmark::State &run)
{
    const QString text =
        u"Grüße aus Köln – Straße ÄÖÜ 👍🏽 👨‍👩‍👧 Café "_s.repeated(25); // ≈ 1000 units
    for (auto _ : run)
        benchmark::DoNotOptimize(TextPieces::pieces(text));
    run.counters["units"] = double(text.size());
}
BENCHMARK(typingPieces)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
