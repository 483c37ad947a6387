/*
 * Runs the built executable in its self-test mode against the shared LiveKit server, with a
 * scripted agent in demo mode. A dev session file with a freshly minted user token and temporary
 * XDG directories keep the run away from real user data. The process must exit on its own with
 * status 0. Its standard output must show the connection phases, the demo reply, a zero usage cost
 * and the history entry, and the agent must have received a byte stream. Without the server or an
 * X display the test is skipped.
 */
#include "LiveKitRig.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

// The real executable's self-test against the real server and the scripted agent in demo mode:
// a typed question, the streamed reply, the usage report, exit status 0.
class TestSelfTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedQuestionAnswered()
    {
        const std::optional<rig::ServerInfo> server = rig::sharedServer();
        if (!server || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test environment's LiveKit server and X display");
        QTemporaryDir home;
        const QString room = u"selftest-"_s + QUuid::createUuid().toString(QUuid::Id128);

        rig::ScriptedAgent agent;
        rig::ScriptedAgent::Options options;
        options.server = *server;
        options.room = room;
        // Demo mode makes the agent answer with the fixed greeting that is checked below.
        options.demo = true;
        QVERIFY(agent.start(options));
        QVERIFY(agent.waitReady());

        const QString session = home.filePath(u"dev-session.json"_s);
        QVERIFY(
            rig::writeDevSession(session, server->url, rig::mintToken(server->key, server->secret, {u"user"_s, room})));
        QDir().mkpath(home.filePath(u"run"_s));
        // The runtime directory is created owner-only, as the XDG base directory rules require for
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The question comes from PELLO_SELFTEST_CHAT and the server and token from
        // PELLO_DEV_SESSION. All other inherited variables stay.
        env.insert(u"PELLO_SELFTEST_CHAT"_s, u"Was siehst du?"_s);
        env.insert(u"PELLO_DEV_SESSION"_s, session);
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        QProcess pello;
        pello.setProcessEnvironment(env);
        pello.start(QStringLiteral(PELLO_BINARY), {});
        QVERIFY(pello.waitForStarted());
        // A 60 second limit turns a self-test that never ends into a failure instead of a hang.
        QVERIFY2(pello.waitForFinished(60'000), "the self-test did not end by itself");
        const QString out = QString::fromUtf8(pello.readAllStandardOutput());
        const QString err = QString::fromUtf8(pello.readAllStandardError());
        QVERIFY2(pello.exitStatus() == QProcess::NormalExit && pello.exitCode() == 0, qPrintable(out + err));

        QVERIFY2(out.contains(u"connection: connecting"_s) && out.contains(u"connection: online"_s), qPrintable(out));
        QVERIFY2(out.contains(u"phase: thinking"_s), qPrintable(out));
        // The timing must have two decimals, as in "first text after 1.23s".
        QVERIFY2(out.contains(QRegularExpression(u"first text after \\d+\\.\\d\\ds"_s)), qPrintable(out));
        QVERIFY2(out.contains(u"usage: cost $0.0000, session "_s), qPrintable(out));
        QVERIFY2(out.contains(u"reply: Hallo! Ich bin der Demo-Agent. Du hast geschrieben: Was siehst du?"_s),
                 qPrintable(out));
        // The history entry joins the question and the reply's start with " -> ".
        QVERIFY2(out.contains(u"history: [\"Was siehst du? -> Hallo! Ich bin der Demo-Agent."_s), qPrintable(out));
        // The agent saw the screenshot before the question.
        QVERIFY(agent.waitFor(u"byte_stream"_s, {}, std::chrono::seconds(5)));
    }
};

QTEST_GUILESS_MAIN(TestSelfTest)
#include "tst_selftest.moc"
