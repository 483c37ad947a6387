// Live typing of a dictated German text (≈ 200 characters with umlauts, ß, an emoji and revised words)
// into a real text field of the test desktop, next to `xdotool type` of the same final text. Each run
// lasts until the field holds the text (or stops changing); "lost" counts characters that did not arrive
// as meant (edit distance), so zero is the only good value. Needs the X server of scripts/test-env.sh.
#include "conversation/LiveTyper.h"
#include "platform/x11/X11TextInput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#undef Status

using namespace Qt::StringLiterals;

namespace {

QObject *field = nullptr;

// The dictation as the agent sends it: word by word, some words first misheard and then revised.
QStringList dictationUpdates()
{
    const QStringList words = u"Hallo Walter, vielen Dank für die schnelle Antwort 👍🏽 Ich schicke dir die "
                              u"Unterlagen morgen früh. Die Besprechung über das Straßenfest in Köln "
                              u"verschieben wir auf Donnerstag um 14 Uhr. Grüße an Jürgen und Bärbel!"_s.split(u' ');
    const QHash<QString, QString> misheard{{u"Walter,"_s, u"Welt"_s},      {u"schnelle"_s, u"schnell"_s},
                                           {u"Unterlagen"_s, u"unter"_s},  {u"Straßenfest"_s, u"Strasse"_s},
                                           {u"Donnerstag"_s, u"Donner"_s}, {u"Jürgen"_s, u"Jörg"_s}};
    QStringList updates;
    QString text;
    for (const QString &word : words) {
        const QString sep = text.isEmpty() ? QString() : u" "_s;
        if (misheard.contains(word))
            updates.append(text + sep + misheard.value(word));
        text += sep + word;
        updates.append(text);
    }
    return updates;
}

qsizetype editDistance(const QList<uint> &a, const QList<uint> &b)
{
    std::vector<qsizetype> row(std::size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype up = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({up + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row.back();
}

QString fieldText()
{
    return field->property("text").toString();
}

// Until the field holds `text`, or nothing has arrived for half a second.
void waitForField(const QString &text)
{
    QString last = fieldText();
    QElapsedTimer quiet;
    quiet.start();
    while (fieldText() != text && quiet.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (fieldText() != last) {
            last = fieldText();
            quiet.restart();
        }
    }
}

void liveTyping(benchmark::State &state)
{
    const QStringList updates = dictationUpdates();
    const QString final = updates.last();
    platform::X11TextInput input;
    qsizetype lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->setProperty("text", QString());
        LiveTyper typer(input);
        state.ResumeTiming();
        for (const QString &text : updates) {
            typer.show(text);
            QCoreApplication::processEvents(); // the field reads along, as a separate application would
        }
        waitForField(final);
        lost = std::max(lost, editDistance(fieldText().toUcs4(), final.toUcs4()));
    }
    state.counters["chars"] = double(final.toUcs4().size());
    state.counters["updates"] = double(updates.size());
    state.counters["lost"] = double(lost);
}

// `xdotool type` of the final text only (no corrections), at its default delay or the one given.
void xdotoolType(benchmark::State &state)
{
    const QString final = dictationUpdates().last();
    qsizetype lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->setProperty("text", QString());
        QStringList args{u"type"_s};
        if (state.range(0) >= 0)
            args << u"--delay"_s << QString::number(state.range(0));
        args << u"--"_s << final;
        QProcess xdotool;
        state.ResumeTiming();
        xdotool.start(u"xdotool"_s, args);
        while (xdotool.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1), xdotool.waitForFinished(1);
        waitForField(final);
        lost = std::max(lost, editDistance(fieldText().toUcs4(), final.toUcs4()));
    }
    state.counters["lost"] = double(lost);
}

void perRun(benchmark::internal::Benchmark *b, int runs)
{
    b->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(liveTyping)->Apply([](auto *b) { perRun(b, 10); });
BENCHMARK(xdotoolType)->Arg(-1)->Arg(0)->Apply([](auto *b) { perRun(b, 3); });

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "bench_typing needs an X display (scripts/test-env.sh provides one)\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Window {
            width: 1200; height: 60; visible: true
            TextInput { objectName: "field"; anchors.fill: parent; focus: true; font.pixelSize: 16 }
        })",
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window || !QTest::qWaitForWindowExposed(window.get()))
        return 1;
    field = window->findChild<QObject *>(u"field"_s);
    Display *dpy = XOpenDisplay(nullptr);
    XSetInputFocus(dpy, Window(window->winId()), RevertToParent, CurrentTime);
    XSync(dpy, False);
    if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.get(); }))
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(dpy);
    return 0;
}
