#include "BackendRig.h"
#include "LiveKitRig.h"
#include "account/AccountClient.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"
#include "base/BuildConfig.h"
#include "support/RunTask.h"
#include "support/Xdotool.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The account end to end: signed in by a code from the mail the SMTP sink received, the token in the
// test desktop's keyring under Pello's own service name; then the real executable, with no developer
// session anywhere, takes room credentials from the local backend, holds a push-to-talk turn with the
// demo agent that the backend keeps in the user's room, and shows a task result, which the backend
// then counts as delivered.
class TestAccountEndToEnd : public QObject
{
    Q_OBJECT

    rig::SmtpSink m_sink;
    rig::Backend m_backend;
    QTemporaryDir m_home;
    QString m_token;
    QString m_email = u"ende.zu.ende@example.de"_s;

    QJsonValue call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        return m_backend.request(method, path, body, m_token);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const std::optional<rig::ServerInfo> server = rig::sharedServer();
        if (!server || QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the test environment's LiveKit server and X display");
        if (!QFile::exists(rig::Backend::caFile()))
            QSKIP("the backend's certificates are missing (./pello setup makes them)");
        QVERIFY2(m_sink.start(), qPrintable(m_sink.errorString()));
        rig::Backend::Options options;
        options.smtpPort = m_sink.port();
        options.liveKit = *server;
        options.demoAgent = true;
        options.extraArguments = {u"--default-plan"_s, u"pro"_s};
        QVERIFY2(m_backend.start(options), qPrintable(m_backend.errorString()));
    }

    // The keyring is the test desktop's, shared with later tests that use developer sessions: leave no
    // sign-in behind (with a token stored, the agent link asks the backend first).
    void cleanupTestCase()
    {
        KeychainTokenStore tokens(QString::fromLatin1(pello::build::bundleId) + u".session"_s);
        (void)runTask(tokens.setToken(std::nullopt, u"prod@"_s + m_backend.origin().toString()), 15s);
    }

    void signInThenTalkAndReceiveResults()
    {
        // Sign in with Pello's own client, keyring and service name, as the account page would.
        QCoreApplication::setOrganizationName(u"Tarvo"_s);
        QCoreApplication::setApplicationName(u"Pello"_s);
        PelloSettings settings(nullptr,
                               std::make_unique<QSettings>(m_home.filePath(u"signin.ini"_s), QSettings::IniFormat));
        settings.setApiOverride(m_backend.origin());
        KeychainTokenStore tokens(QString::fromLatin1(pello::build::bundleId) + u".session"_s);
        QNetworkAccessManager network;
        WebAuthSession web([](const QUrl &) { return false; });
        AccountClient account(settings, tokens, network, web);
        account.setExtraCertificateAuthorities(QSslCertificate::fromPath(rig::Backend::caFile()));
        QCOMPARE(runTask(account.startEmailLogin(m_email), 10s), QString());
        const QString code = m_sink.waitForCode(m_email);
        QCOMPARE(code.size(), 6);
        QCOMPARE(runTask(account.verifyEmail(m_email, code), 10s), QString());
        QVERIFY(account.account());
        m_token = runTask(tokens.token(account.tokenKey())).first.value_or(std::nullopt).value_or(QString());
        QVERIFY(!m_token.isEmpty());

        // A result waiting on the server for the first poll after launch.
        const QJsonObject task = call("POST", u"/api/pello/tasks"_s,
                                      {{u"title"_s, u"Mails zusammenfassen"_s},
                                       {u"prompt"_s, u"p"_s},
                                       {u"schedule_text"_s, u"Jeden Tag"_s},
                                       {u"enabled"_s, true}})
                                     .toObject();
        const QString taskId = task.value(u"id"_s).toString();
        QVERIFY(!taskId.isEmpty());
        const QString resultId = call("POST", u"/api/pello/tasks/%1/results"_s.arg(taskId),
                                      {{u"text"_s, u"Zwei neue Mails von Hoffmann."_s}})
                                     .toObject()
                                     .value(u"id"_s)
                                     .toString();
        QVERIFY(!resultId.isEmpty());

        // The real program: no developer session, the backend chosen at run time, debug logging on.
        const QString run = m_home.filePath(u"run"_s);
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Past the first-run window, which is not under test here.
        QSettings(m_home.filePath(u"config/Tarvo/Pello.conf"_s), QSettings::IniFormat)
            .setValue(u"onboardingDone"_s, true);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"PELLO_DEV_SESSION"_s);
        env.insert(u"PELLO_API_BASE"_s, m_backend.origin().toString());
        env.insert(u"PELLO_API_CA"_s, rig::Backend::caFile());
        env.insert(u"XDG_RUNTIME_DIR"_s, run);
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"QT_LOGGING_RULES"_s, u"pello.*.debug=true"_s);
        QProcess pello;
        QByteArray output;
        pello.setProcessEnvironment(env);
        pello.setProcessChannelMode(QProcess::MergedChannels);
        connect(&pello, &QProcess::readyRead, this, [&] { output += pello.readAll(); });
        pello.start(QStringLiteral(PELLO_BINARY), {});
        QVERIFY(pello.waitForStarted());
        auto stop = qScopeGuard([&] {
            xdotool({u"keyup"_s, u"ctrl"_s, u"alt"_s});
            pello.terminate();
            if (!pello.waitForFinished(5000))
                pello.kill();
        });
        QTest::qWait(1500);
        QVERIFY2(pello.state() == QProcess::Running, output.constData());

        // A push-to-talk turn with the demo agent: recorded once its end has been delivered, and no failure.
        QVERIFY(xdotool({u"keydown"_s, u"ctrl+alt"_s}));
        QTest::qWait(2500);
        QVERIFY(xdotool({u"keyup"_s, u"ctrl+alt"_s}));
        const QString history = m_home.filePath(u"data/Tarvo Pello/chat.json"_s);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QFile file(history);
                         return file.open(QIODevice::ReadOnly)
                                && QJsonDocument::fromJson(file.readAll()).array().size() == 1;
                     },
                     30'000),
                 output.right(3000).constData());
        QVERIFY2(output.contains("connected to room"), output.right(3000).constData());
        QVERIFY2(!output.contains("pello.conversation: failed"), output.right(3000).constData());

        // The result is fetched 8 s after launch and marked delivered: fetched again, it is not there.
        QVERIFY2(QTest::qWaitFor([&] { return output.contains("task result shown"); }, 20'000),
                 output.right(3000).constData());
        const QJsonArray waiting = call("GET", u"/api/pello/tasks/results?since=2100-01-01T00%3A00%3A00Z"_s).toArray();
        for (const QJsonValue &result : waiting)
            QVERIFY(result.toObject().value(u"id"_s).toString() != resultId);

        // The token is nowhere but in the keyring: not in Pello's debug log, not in its files.
        QVERIFY(!output.contains(m_token.toUtf8()));
        QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(m_token.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

QTEST_MAIN(TestAccountEndToEnd)
#include "tst_account_e2e.moc"
