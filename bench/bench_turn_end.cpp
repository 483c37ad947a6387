// What the user waits on after speaking: from letting go of push to talk (an XTest key release) until the
// agent has the turn's end, and the picture streamed before it. Runs the real program against the test
// desktop's LiveKit server and the scripted agent, whose events carry their time on the monotonic clock;
// one program with the OpenGL renderer as before and one with the renderer chosen for the machine.
#include "BenchSupport.h"
#include "LiveKitRig.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Control and Alt, the push-to-talk chord, down or up together.
void chord(Display *display, bool down)
{
    for (KeySym sym : {XK_Control_L, XK_Alt_L})
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    XFlush(display);
}

struct Figures
{
    QList<double> turnEnd; // release → "pello.turn.end" invoked at the agent
    QList<double> picture; // release → the last picture before it received in full
};

QString summary(QList<double> values)
{
    if (values.isEmpty())
        return u"-"_s;
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min<qsizetype>(values.size() - 1, qsizetype(q * values.size()))];
    };
    return u"%1 ms (p95 %2, min %3, %4 turns)"_s.arg(at(0.5), 0, 'f', 1)
        .arg(at(0.95), 0, 'f', 1)
        .arg(values.first(), 0, 'f', 1)
        .arg(values.size());
}

std::optional<Figures> measure(const rig::ServerInfo &server, Display *display, const QString &renderer, int turns)
{
    const QString room = u"bench-turn-"_s + QUuid::createUuid().toString(QUuid::Id128);
    rig::ScriptedAgent agent;
    rig::ScriptedAgent::Options options;
    options.server = server;
    options.room = room;
    if (!agent.start(options) || !agent.waitReady())
        return std::nullopt;
    for (const QString method : {u"pello.turn.start"_s, u"pello.turn.end"_s}) {
        const auto done = agent.registerRpc(method, u"{\"ok\":true}"_s);
        if (!done || !done->value(u"ok"_s).toBool())
            return std::nullopt;
    }

    QTemporaryDir home;
    const QString session = home.filePath(u"dev-session.json"_s);
    if (!rig::writeDevSession(session, server.url, rig::mintToken(server.key, server.secret, {u"user"_s, room})))
        return std::nullopt;
    const QString run = home.filePath(u"run"_s);
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Past the first-run window: its animation would compete with the turn for the CPU.
    QSettings(home.filePath(u"config/Tarvo/Pello.conf"_s), QSettings::IniFormat).setValue(u"onboardingDone"_s, true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PELLO_DEV_SESSION"_s, session);
    env.insert(u"XDG_RUNTIME_DIR"_s, run);
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    if (renderer.isEmpty())
        env.remove(u"PELLO_RENDERER"_s);
    else
        env.insert(u"PELLO_RENDERER"_s, renderer);
    QProcess pello;
    pello.setProcessEnvironment(env);
    pello.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pello.setStandardOutputFile(QProcess::nullDevice());
    pello.start(QStringLiteral(PELLO_BINARY), {});
    if (!pello.waitForStarted())
        return std::nullopt;
    bench::run(3000); // windows up, room joined, key sampling running

    Figures figures;
    for (int turn = 0; turn < turns && pello.state() == QProcess::Running; ++turn) {
        chord(display, true);
        const auto started = agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.turn.start"_s;
        });
        bench::run(700); // a short question
        const double released = monotonicMs();
        chord(display, false);
        if (!started)
            continue;
        const auto ended = agent.waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.turn.end"_s;
        });
        if (ended)
            figures.turnEnd.append(ended->value(u"at_ms"_s).toDouble() - released);
        // The pictures of this turn (the one at its start, the one at its end) are in by now or shortly.
        double lastPicture = 0;
        for (const QJsonObject &e : agent.events()) {
            if (e.value(u"event"_s).toString() == u"byte_stream"_s
                && e.value(u"topic"_s).toString() == u"pello.screen"_s
                && (!ended || e.value(u"at_ms"_s).toDouble() <= ended->value(u"at_ms"_s).toDouble()))
                lastPicture = std::max(lastPicture, e.value(u"at_ms"_s).toDouble());
        }
        if (lastPicture > released)
            figures.picture.append(lastPicture - released);
        bench::run(1200); // the turn settles before the next
    }
    pello.terminate();
    if (!pello.waitForFinished(5000))
        pello.kill();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<rig::ServerInfo> server = rig::sharedServer();
    Display *display = XOpenDisplay(nullptr);
    if (!server || !display) {
        std::printf("needs the test environment's LiveKit server and X display\n");
        return 0;
    }
    const int turns = std::max(3, qEnvironmentVariableIntValue("PELLO_BENCH_TURNS") > 0
                                      ? qEnvironmentVariableIntValue("PELLO_BENCH_TURNS")
                                      : 12);
    std::printf("load average before: %s\n", qPrintable(bench::loadAverage()));
    for (const QString &renderer : {u"opengl"_s, QString()}) {
        const std::optional<Figures> figures = measure(*server, display, renderer, turns);
        const QString name = renderer.isEmpty() ? u"renderer chosen here"_s : u"OpenGL renderer"_s;
        if (!figures) {
            std::printf("%s: the program or the agent did not start\n", qPrintable(name));
            continue;
        }
        std::printf("%s: release → pello.turn.end at the agent: %s\n", qPrintable(name),
                    qPrintable(summary(figures->turnEnd)));
        // Without ink the turn's picture goes when the key is pressed; only a stroke drawn meanwhile sends one
        // after the release.
        std::printf("%s: release → a picture sent after the release, before the end: %s\n", qPrintable(name),
                    qPrintable(summary(figures->picture)));
    }
    std::printf("load average after: %s\n", qPrintable(bench::loadAverage()));
    XCloseDisplay(display);
    return 0;
}
