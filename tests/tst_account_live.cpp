#include "account/AccountClient.h"
#include "account/AccountError.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"
#include "support/BackendRig.h"
#include "support/RunTask.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// A keyring that refuses every write, as a desktop without a Secret Service does.
class RefusingTokenStore : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> token(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> setToken(std::optional<QString>, QString) override { co_return false; }
};
} // namespace

// The account client against the local backend over real TLS on loopback, with the token in the test
// desktop's Secret Service keyring and the sign-in code read from the mail an SMTP sink received.
class TestAccountLive : public QObject
{
    Q_OBJECT

    rig::SmtpSink m_sink;
    rig::Backend m_backend;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<PelloSettings> m_settings;
    KeychainTokenStore m_tokens{u"de.tarvo.pello.test.session"_s};
    QNetworkAccessManager m_network;
    WebAuthSession m_web{[](const QUrl &) { return true; }};
    std::unique_ptr<AccountClient> m_client;
    int m_users = 0;

    std::unique_ptr<AccountClient> makeClient(bool trustBackend = true, QNetworkAccessManager *network = nullptr)
    {
        auto client = std::make_unique<AccountClient>(*m_settings, m_tokens, network ? *network : m_network, m_web);
        if (trustBackend)
            client->setExtraCertificateAuthorities(QSslCertificate::fromPath(rig::Backend::caFile()));
        client->setRequestTimeout(2s);
        return client;
    }

    std::optional<QString> token()
    {
        return runTask(m_tokens.token(m_client->tokenKey())).first.value_or(std::nullopt);
    }

    // A fresh address signed in by code; returns it.
    QString signIn()
    {
        const QString email = u"nutzer%1@example.de"_s.arg(++m_users);
        if (const QString error = runTask(m_client->startEmailLogin(email), 10s); !error.isEmpty()) {
            qWarning() << "start:" << error;
            return {};
        }
        const QString code = m_sink.waitForCode(email);
        if (code.isEmpty())
            return {};
        if (const QString error = runTask(m_client->verifyEmail(email, code), 10s); !error.isEmpty()) {
            qWarning() << "verify:" << error;
            return {};
        }
        return email;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!rig::networkAvailable())
            QSKIP("needs the test desktop's network namespace (./pello test)");
        if (!QFile::exists(rig::Backend::caFile()))
            QSKIP("the backend's certificates are missing (./pello setup makes them)");
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(u"TarvoTest"_s);
        QCoreApplication::setApplicationName(u"PelloAccountLive"_s);
        QVERIFY2(m_sink.start(), qPrintable(m_sink.errorString()));
        rig::Backend::Options options;
        options.smtpPort = m_sink.port();
        QVERIFY2(m_backend.start(options), qPrintable(m_backend.errorString()));
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_settingsDir.filePath(u"settings.ini"_s), QSettings::IniFormat));
        m_settings->setApiOverride(m_backend.origin());
        m_client = makeClient();
        QVERIFY(runTask(m_tokens.setToken(std::nullopt, m_client->tokenKey())).first.value_or(false));
    }

    void init()
    {
        if (m_backend.port())
            QVERIFY(m_backend.clearFaults());
    }

    // Code by mail, token in the keyring (and nowhere in the files of the test home), account filled in.
    void emailSignIn()
    {
        QVERIFY(!token());
        const QString email = signIn();
        QVERIFY(!email.isEmpty());
        const std::optional<QString> stored = token();
        QVERIFY(stored && stored->size() >= 32);
        QVERIFY(m_client->account());
        QCOMPARE(m_client->account()->email, email);
        QVERIFY(m_client->limits());
        QVERIFY(m_client->usage());

        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.size() > 16 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            QVERIFY2(!file.readAll().contains(stored->toUtf8()), qPrintable(file.fileName()));
        }

        const auto [access, error] = runTask(m_client->liveKitAccess(), 10s);
        // Without a LiveKit server configured the backend refuses; what matters is that the call went out
        // signed in and came back as an error text, not a crash.
        QVERIFY(access || !error.isEmpty());
    }

    void wrongCodeIsRefusedWithTheServersText()
    {
        const QString email = u"falsch@example.de"_s;
        QVERIFY(runTask(m_client->startEmailLogin(email), 10s).isEmpty());
        const QString code = m_sink.waitForCode(email);
        QVERIFY(!code.isEmpty());
        const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
        const QString error = runTask(m_client->verifyEmail(email, wrong), 10s);
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains(u'_'), qPrintable(error)); // never a machine code
    }

    // Every status rule against the real server: the fault switch makes /api/pello/me answer as given.
    void statusRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("204") << 204 << QByteArray() << QString() << QString() << false;
        QTest::newRow("empty 200") << 200 << QByteArray() << QString() << QString() << false;
        QTest::newRow("200 account without id")
            << 200 << QByteArray(R"({"account":{"email":"x@y.de"}})") << u"application/json"_s << QString() << false;
        QTest::newRow("401 with message") << 401 << QByteArray(R"({"message":"Sitzung abgelaufen."})")
                                          << u"application/json"_s << u"Sitzung abgelaufen."_s << true;
        QTest::newRow("400 machine code") << 400 << QByteArray(R"({"error":"invalid_code"})") << u"application/json"_s
                                          << u"Tarvo antwortet gerade nicht (400)."_s << false;
        QTest::newRow("402 limit") << 402 << QByteArray(R"({"error":"limit_reached"})") << u"application/json"_s
                                   << u"Dein Kontingent für diesen Monat ist aufgebraucht. Mit Pro geht es weiter."_s
                                   << false;
        QTest::newRow("429 limit as message")
            << 429 << QByteArray(R"({"message":"limit_reached"})") << u"application/json"_s
            << u"Dein Kontingent für diesen Monat ist aufgebraucht. Mit Pro geht es weiter."_s << false;
        QTest::newRow("401 limit clears first")
            << 401 << QByteArray(R"({"error":"limit_reached"})") << u"application/json"_s
            << u"Dein Kontingent für diesen Monat ist aufgebraucht. Mit Pro geht es weiter."_s << true;
        QTest::newRow("500 html") << 500 << QByteArray("<html><body>Fehler</body></html>") << u"text/html"_s
                                  << u"Tarvo antwortet gerade nicht (500)."_s << false;
        QTest::newRow("503 message of the wrong type")
            << 503 << QByteArray(R"({"message":42,"error":["x"]})") << u"application/json"_s
            << u"Tarvo antwortet gerade nicht (503)."_s << false;
    }
    void statusRules()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        if (!token())
            QVERIFY(!signIn().isEmpty());
        QVERIFY(runTask(m_client->refresh(), 10s).isEmpty());
        const std::optional<PelloAccount> before = m_client->account();
        const std::optional<PelloAccountUsage> usageBefore = m_client->usage();
        QVERIFY(before);

        QVERIFY(m_backend.fault(u"/api/pello/me"_s, status, body, contentType));
        const QString error = runTask(m_client->refresh(), 10s);
        QTEST(error, "error");
        QFETCH(bool, signedOut);
        QCOMPARE(!token().has_value(), signedOut);
        QCOMPARE(!m_client->account().has_value(), signedOut);
        if (!signedOut) {
            QCOMPARE(m_client->account(), before); // nothing usable: nothing changes
            QCOMPARE(m_client->usage(), usageBefore);
        }
    }

    void noAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("hangs past the time-out") << u"hang"_s;
        QTest::newRow("nobody listens") << u"dead port"_s;
        QTest::newRow("certificate not trusted") << u"untrusted"_s;
    }
    void noAnswer()
    {
        QFETCH(QString, how);
        if (!token())
            QVERIFY(!signIn().isEmpty());
        // A network manager of its own: the shared one keeps verified connections open for reuse.
        QNetworkAccessManager network;
        std::unique_ptr<AccountClient> client = makeClient(how != u"untrusted", &network);
        if (how == u"hang")
            QVERIFY(m_backend.fault(u"/api/pello/me"_s, 200, {}, {}, true));
        const QString deadKey = u"prod@https://127.0.0.1:1"_s;
        if (how == u"dead port") {
            // The same sign-in for a backend that is gone (tokens are kept per backend).
            QVERIFY(runTask(m_tokens.setToken(token(), deadKey)).first.value_or(false));
            m_settings->setApiOverride(QUrl(u"https://127.0.0.1:1"_s));
        }
        const QString error = runTask(client->refresh(), 15s);
        QVERIFY(!runTask(m_tokens.token(deadKey)).first.value_or(std::nullopt) || how == u"dead port");
        (void)runTask(m_tokens.setToken(std::nullopt, deadKey));
        m_settings->setApiOverride(m_backend.origin());
        QCOMPARE(error, u"Keine Verbindung zu Tarvo."_s);
        QVERIFY(token()); // no answer signs nobody out
    }

    // A token of the built-in backend never goes to a backend chosen at run time, nor the other way round.
    void tokensStayWithTheirBackend()
    {
        QVERIFY(m_client->tokenKey().startsWith(u"prod@https://127.0.0.1:"_s));
        QVERIFY(runTask(m_client->signOut(), 10s).isEmpty());
        QVERIFY(runTask(m_tokens.setToken(u"production-token"_s, u"prod"_s)).first.value_or(false));
        QVERIFY(!token());
        QCOMPARE(runTask(m_client->refresh(), 10s), QString()); // signed out here: nothing is sent
        QVERIFY(!m_client->account());
        QVERIFY(runTask(m_tokens.setToken(std::nullopt, u"prod"_s)).first.value_or(false));
    }

    // Each server value has its own token; switching back restores the earlier sign-in.
    void serverSwitchKeepsBothTokens()
    {
        if (!token())
            QVERIFY(!signIn().isEmpty());
        const std::optional<QString> prodToken = token();
        m_settings->setServer(u"dev"_s);
        QVERIFY(!token());
        QVERIFY(runTask(m_client->refresh(), 10s).isEmpty());
        QVERIFY(!m_client->account()); // nobody signed in on this server
        QVERIFY(!signIn().isEmpty());
        const std::optional<QString> devToken = token();
        QVERIFY(devToken && devToken != prodToken);
        m_settings->setServer(u"prod"_s);
        QCOMPARE(token(), prodToken);
        QVERIFY(runTask(m_client->refresh(), 10s).isEmpty());
        QVERIFY(m_client->account());
    }

    // Results: the marker starts 24 hours back, advances to now after a fetch, each result is marked
    // delivered (a failed mark is skipped, and that result comes back), and the list keeps 30.
    void taskResults()
    {
        if (!token())
            QVERIFY(!signIn().isEmpty());
        const QString email = m_client->account()->email;
        QVERIFY(m_backend.request("POST", u"/__test__/plan"_s, {{u"email"_s, email}, {u"plan"_s, u"pro"_s}}).isObject()
                || true);
        const QString bearer = *token();
        const QString taskId = m_backend
                                   .request("POST", u"/api/pello/tasks"_s,
                                            {{u"title"_s, u"Mails"_s},
                                             {u"prompt"_s, u"p"_s},
                                             {u"schedule_text"_s, u"täglich"_s},
                                             {u"enabled"_s, true}},
                                            bearer)
                                   .toObject()
                                   .value(u"id"_s)
                                   .toString();
        QVERIFY(!taskId.isEmpty());
        auto addResults = [&](int count) {
            QStringList ids;
            for (int i = 0; i < count; ++i)
                ids << m_backend
                           .request("POST", u"/api/pello/tasks/%1/results"_s.arg(taskId),
                                    {{u"text"_s, u"Ergebnis %1"_s.arg(i)}}, bearer)
                           .toObject()
                           .value(u"id"_s)
                           .toString();
            return ids;
        };
        QSettings().remove(QLatin1StringView(AccountClient::resultsSinceKey));
        auto marker = [] {
            return QDateTime::fromString(
                QSettings().value(QLatin1StringView(AccountClient::resultsSinceKey)).toString(), Qt::ISODate);
        };

        const QStringList first = addResults(31);
        QVERIFY(!first.contains(QString()));
        QVERIFY(m_backend.fault(u"/api/pello/tasks/results/%1/delivered"_s.arg(first.at(5)), 500, {}));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        auto [fresh, error] = runTask(m_client->newResults(), 30s);
        QCOMPARE(error, QString());
        QCOMPARE(fresh->size(), 31);
        QCOMPARE(m_client->results().size(), 30);
        QVERIFY(marker().isValid() && marker() >= before && marker().timeSpec() == Qt::UTC);
        QTest::qWait(1100); // the marker has whole seconds: the next results are created after it

        const QStringList second = addResults(2);
        std::tie(fresh, error) = runTask(m_client->newResults(), 30s);
        QCOMPARE(error, QString());
        QStringList again;
        for (const PelloTaskResult &result : *fresh)
            again << result.id;
        // The two new ones, and the one whose mark failed; nothing delivered comes back.
        QCOMPARE(QSet<QString>(again.begin(), again.end()), QSet<QString>({second.at(0), second.at(1), first.at(5)}));
        QCOMPARE(m_client->results().size(), 30);
        QCOMPARE(m_client->results().first().id, fresh->first().id); // the newest fetch first

        // An answer that is no list leaves the marker as it was.
        const QDateTime kept = marker();
        m_client->setClock([kept] { return kept.addSecs(600); });
        QVERIFY(m_backend.fault(u"/api/pello/tasks/results"_s, 200, R"({"id":"x"})", u"application/json"_s));
        std::tie(fresh, error) = runTask(m_client->newResults(), 10s);
        QVERIFY(fresh && fresh->isEmpty());
        QCOMPARE(marker(), kept);
        m_client->setClock([] { return QDateTime::currentDateTimeUtc(); });
    }

    // A keyring that cannot keep the token makes the sign-in fail with a message naming it, instead of
    // a sign-in that silently does not last.
    void signInWithoutKeyring()
    {
        RefusingTokenStore refusing;
        AccountClient client(*m_settings, refusing, m_network, m_web);
        client.setExtraCertificateAuthorities(QSslCertificate::fromPath(rig::Backend::caFile()));
        const QString email = u"ohne.schluesselbund@example.de"_s;
        QCOMPARE(runTask(client.startEmailLogin(email), 10s), QString());
        const QString code = m_sink.waitForCode(email);
        QVERIFY(!code.isEmpty());
        const QString error = runTask(client.verifyEmail(email, code), 10s);
        QVERIFY2(error.contains(u"Schlüsselbund"_s), qPrintable(error));
        QVERIFY(!client.account());
    }

    // Sign-out while the backend cannot be reached still signs out here; the results stay.
    void signOutOffline()
    {
        if (!token())
            QVERIFY(!signIn().isEmpty());
        QVERIFY(runTask(m_client->refresh(), 10s).isEmpty());
        m_client->useSampleData();
        const QList<PelloTaskResult> results = m_client->results();
        // The logout call never gets an answer: the connection is closed on it.
        QVERIFY(
            m_backend.request("POST", u"/__test__/fault"_s, {{u"path"_s, u"/api/pello/logout"_s}, {u"drop"_s, true}})
                .isObject());
        QVERIFY(runTask(m_client->signOut(), 10s).isEmpty());
        QVERIFY(!token());
        QVERIFY(!m_client->account() && !m_client->limits() && !m_client->usage());
        QVERIFY(m_client->integrations().isEmpty() && m_client->tasks().isEmpty());
        QCOMPARE(m_client->results(), results);

        const auto [access, error] = runTask(m_client->liveKitAccess(), 5s);
        QVERIFY(error.isEmpty());
        QVERIFY(!access.value_or(std::nullopt)); // no token: nothing asked, nothing returned
    }
};

QTEST_GUILESS_MAIN(TestAccountLive)
#include "tst_account_live.moc"
