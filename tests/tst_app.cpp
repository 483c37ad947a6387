#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The real executable, started like a user would.
class TestApp : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_home.filePath(u"run"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        return env;
    }

    void start(QProcess &process, const QStringList &args, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(PELLO_BINARY));
        process.setArguments(args);
        process.start();
        QVERIFY(process.waitForStarted());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display");
        QDir().mkpath(m_home.filePath(u"run"_s));
        QFile::setPermissions(m_home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void secondStartDoesNotRunTwice()
    {
        QProcess first;
        start(first, {}, environment());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_home.filePath(u"run"_s)).entryList({u"*.sock"_s}, QDir::System).size() == 1, 10000);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        start(second, {u"tarvopello://auth?code=1"_s}, environment());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already running"));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(5000));
        // Nothing secret from the hand-over reaches the log.
        QVERIFY(!first.readAllStandardError().contains("code=1"));
    }

    void renderSwitchEndsTheProcess()
    {
        QProcessEnvironment env = environment();
        env.insert(u"PELLO_SNAPSHOTS"_s, m_home.filePath(u"shots"_s));
        QProcess process;
        start(process, {}, env);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
