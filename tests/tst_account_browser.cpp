#include "account/AccountClient.h"
#include "account/TokenStore.h"
#include "app/AppDelegate.h"
#include "app/PelloSettings.h"
#include "app/SingleInstance.h"
#include "support/BackendRig.h"
#include "support/HeadlessServices.h"
#include "support/RunTask.h"

#include <QDesktopServices>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Sign-in with Google and connecting Google as a user goes through them: Pello opens the backend's start page
// in the browser (Debian's chromium, headless), a button is pressed there, the page sends the browser to a
// "tarvopello:" address, the desktop entry's scheme handler starts a second `pello` with it, and that one
// hands it over to the running Pello, whose waiting sign-in goes on. The running Pello is the delegate in this
// process, on a single-instance socket of this test's own; the second `pello` is the real executable.
class TestAccountBrowser : public QObject
{
    Q_OBJECT

    rig::Backend m_backend;
    QTemporaryDir m_runtimeDir;
    QTemporaryDir m_dir;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<AppDelegate> m_delegate;
    FakeRoom *m_room = nullptr;
    // A keyring entry of its own: the real one would leave this test's sign-in to the tests after it.
    static constexpr auto tokenService = "de.tarvo.pello.browsertest.session";
    KeychainTokenStore m_tokens{QString::fromLatin1(tokenService)};
    // The browser the last start page opened in, and what it is to do there.
    std::unique_ptr<rig::Browser> m_browser;
    rig::Browser::Options m_browsing;
    QList<QUrl> m_opened;
    QString m_email; // the account signed in through the browser, if any
    int m_users = 0;

    void launch(std::chrono::milliseconds webSignInTimeout = 60s)
    {
        m_delegate.reset();
        AppDelegate::Options options;
        options.webSignInTimeout = webSignInTimeout;
        options.firstResultsPoll = 1h; // results polling has no part here
        AppDelegate::Services services = headlessServices(QDir(m_dir.path()), &m_room);
        services.tokens = std::make_unique<KeychainTokenStore>(QString::fromLatin1(tokenService));
        m_delegate = std::make_unique<AppDelegate>(std::move(services), options);
        QCOMPARE(m_delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        QVERIFY(m_delegate->account());
        // As main() wires them.
        connect(m_instance.get(), &SingleInstance::argumentsReceived, m_delegate.get(), &AppDelegate::handleArguments);
    }

    AccountClient &account() { return *m_delegate->account(); }

    std::optional<QString> token()
    {
        return runTask(m_tokens.token(m_delegate->account()->tokenKey()), 5s).first.value_or(std::nullopt);
    }

    rig::Browser::Options browsing(const QString &press, const QString &email = {}) const
    {
        return {press, email, QStringLiteral(PELLO_DESKTOP_ENTRY), QStringLiteral(PELLO_BINARY_DIR)};
    }

    // What went wrong in the browser, for a failure message.
    QString browserTrouble()
    {
        if (!m_browser)
            return u"\n(no browser was opened)"_s;
        QString trouble;
        if (const std::optional<QJsonObject> error = m_browser->waitFor(u"error"_s, {}, 0ms))
            trouble += u"\nbrowser: "_s + error->value(u"message"_s).toString();
        return trouble + u"\n"_s + QString::fromUtf8(m_browser->stderrLog().right(2000));
    }

    // The start page, once it has loaded in the browser that Pello opened.
    bool pageLoaded()
    {
        return QTest::qWaitFor([this] { return m_browser != nullptr; }, 10000)
               && m_browser->waitFor(u"page"_s, {}, 30s).has_value();
    }

    // Signs a new address in through the browser's consent button.
    QString signInWithGoogle()
    {
        const QString email = u"google%1@example.de"_s.arg(++m_users);
        m_browsing = browsing(u"allow"_s, email);
        const QString error = runTask(account().signInWithGoogle(), 60s);
        if (!error.isEmpty()) {
            qWarning().noquote() << error << browserTrouble();
            return {};
        }
        return email;
    }

public Q_SLOTS:
    // What the desktop does with an https address: the browser opens it.
    void openInBrowser(const QUrl &url)
    {
        m_opened.append(url);
        m_browser = std::make_unique<rig::Browser>();
        if (!m_browser->open(url, m_browsing))
            qWarning().noquote() << "the browser did not start:" << m_browser->errorString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!rig::networkAvailable())
            QSKIP("needs the test desktop's network namespace (./pello test)");
        if (!QFile::exists(rig::Backend::caFile()))
            QSKIP("the backend's certificates are missing (./pello setup makes them)");
        QVERIFY2(rig::Browser::available(), "chromium is missing (./pello setup installs it)");
        QVERIFY2(QFile::exists(QStringLiteral(PELLO_DESKTOP_ENTRY)), PELLO_DESKTOP_ENTRY);
        QVERIFY(m_runtimeDir.isValid() && m_dir.isValid());

        // The second `pello` finds the running one by this folder, as both would in the same session.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
        m_instance = std::make_unique<SingleInstance>();
        QVERIFY(m_instance->claim({}));

        QVERIFY2(m_backend.start({}), qPrintable(m_backend.errorString()));
        qputenv("PELLO_API_BASE", m_backend.origin().toString().toUtf8());
        qputenv("PELLO_API_CA", QFile::encodeName(rig::Backend::caFile()));
        QDesktopServices::setUrlHandler(u"https"_s, this, "openInBrowser");
        launch();
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        m_browser.reset();
        // The keyring is shared with later tests: leave no sign-in behind.
        if (m_delegate)
            QVERIFY(runTask(account().signOut(), 10s).isEmpty());
        m_delegate.reset();
    }

    void init()
    {
        m_opened.clear();
        m_browsing = {};
    }

    void cleanup() { m_browser.reset(); }

    // The consent button signs in; the page's own cancel button comes back without a token.
    void signIn_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("error");
        QTest::newRow("consent") << u"allow"_s << QString();
        QTest::newRow("cancelled on the page") << u"deny"_s << u"Google-Anmeldung fehlgeschlagen."_s;
    }
    void signIn()
    {
        QFETCH(QString, press);
        QFETCH(QString, error);
        QVERIFY(runTask(account().signOut(), 10s).isEmpty());
        m_email.clear();
        QVERIFY(!token());
        const QString email = u"google%1@example.de"_s.arg(++m_users);
        m_browsing = browsing(press, email);
        QSignalSpy handedOver(m_instance.get(), &SingleInstance::argumentsReceived);

        const QString outcome = runTask(account().signInWithGoogle(), 60s);
        QVERIFY2(outcome == error, qPrintable(outcome + browserTrouble()));

        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].path(), u"/api/pello/auth/google/start"_s);
        QCOMPARE(QUrlQuery(m_opened[0]).queryItemValue(u"return"_s, QUrl::FullyDecoded), u"tarvopello://auth"_s);
        QCOMPARE(handedOver.count(), 1);
        const QUrl callback(handedOver[0][0].toStringList().value(0));
        QCOMPARE(callback.scheme(), u"tarvopello"_s);
        QCOMPARE(callback.host(), u"auth"_s);
        const std::optional<QJsonObject> handled = m_browser->waitFor(u"handed_over"_s, {}, 5s);
        QVERIFY(handled);
        QCOMPARE(handled->value(u"exit_code"_s).toInt(-1), 0);

        if (!error.isEmpty()) {
            QVERIFY(!token());
            QVERIFY(!account().account());
            return;
        }
        const std::optional<QString> stored = token();
        QVERIFY(stored && stored->size() >= 32);
        QCOMPARE(QUrlQuery(callback).queryItemValue(u"token"_s, QUrl::FullyDecoded), *stored);
        QVERIFY(account().property("hasAccount").toBool());
        QCOMPARE(account().property("account").value<PelloAccount>().email, email);
        QVERIFY(account().limits());
        m_email = email;
    }

    // A sign-in left waiting ends as cancelled, whether the user cancels it in Pello or it runs out of time;
    // the browser coming back after that signs nobody in.
    void abandoned_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::newRow("cancelled in Pello") << false;
        QTest::newRow("timed out") << true;
    }
    void abandoned()
    {
        QFETCH(bool, timeOut);
        launch(timeOut ? 1500ms : 60s);
        auto relaunch = qScopeGuard([this] { launch(); });
        QVERIFY(runTask(account().signOut(), 10s).isEmpty());
        m_email.clear();
        m_browsing = browsing({}, u"spaet@example.de"_s);

        PendingTask<bool> pending = startTask(account().signInWithGoogle());
        QVERIFY2(pageLoaded(), qPrintable(browserTrouble()));
        if (!timeOut) {
            QVERIFY(account().webSignInWaiting());
            account().cancelWebSignIn();
        }
        QCOMPARE(pending.wait(10s).second, u"Anmeldung abgebrochen."_s);
        QVERIFY(!account().webSignInWaiting());

        QSignalSpy handedOver(m_instance.get(), &SingleInstance::argumentsReceived);
        QVERIFY(m_browser->press(u"allow"_s));
        const std::optional<QJsonObject> handled = m_browser->waitFor(u"handed_over"_s, {}, 30s);
        QVERIFY2(handled, qPrintable(browserTrouble()));
        QCOMPARE(handled->value(u"exit_code"_s).toInt(-1), 0);
        QTRY_COMPARE(handedOver.count(), 1);
        QVERIFY(!token());
        QVERIFY(!account().account());
    }

    // Connecting Google on the backend's page; the integrations list shows what the server now has. What the
    // page sends back is not read: a refusal or a plan without integrations just leaves Google unconnected.
    void connectGoogle_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("press"); // empty: nothing is pressed, the user cancels in Pello
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("error");
        QTest::newRow("allowed") << u"pro"_s << u"allow"_s << true << QString();
        QTest::newRow("refused on the page") << u"pro"_s << u"deny"_s << false << QString();
        QTest::newRow("plan without integrations") << u"free"_s << u"back"_s << false << QString();
        QTest::newRow("cancelled in Pello") << u"pro"_s << QString() << false << u"Anmeldung abgebrochen."_s;
    }
    void connectGoogle()
    {
        QFETCH(QString, plan);
        QFETCH(QString, press);
        QFETCH(bool, connected);
        QFETCH(QString, error);
        if (m_email.isEmpty() || !token())
            m_email = signInWithGoogle();
        QVERIFY(!m_email.isEmpty());
        QVERIFY(m_backend.setPlan(m_email, plan));
        QVERIFY(runTask(account().disconnectGoogle(), 10s).isEmpty());
        QCOMPARE(account().integrations().size(), 1);
        QVERIFY(!account().integrations()[0].connected);
        const QList<PelloIntegration> before = account().integrations();
        m_opened.clear();
        m_browsing = browsing(press);

        QString outcome;
        if (press.isEmpty()) {
            PendingTask<bool> pending = startTask(account().connectGoogle());
            QVERIFY2(pageLoaded(), qPrintable(browserTrouble()));
            account().cancelWebSignIn();
            outcome = pending.wait(10s).second;
        } else {
            outcome = runTask(account().connectGoogle(), 60s);
        }
        QVERIFY2(outcome == error, qPrintable(outcome + browserTrouble()));

        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].path(), u"/api/pello/integrations/google/start"_s);
        const QUrlQuery query(m_opened[0]);
        QCOMPARE(query.queryItemValue(u"return"_s, QUrl::FullyDecoded), u"tarvopello://integrations"_s);
        QCOMPARE(query.queryItemValue(u"token"_s, QUrl::FullyDecoded), token().value_or(QString()));
        if (!press.isEmpty()) {
            const std::optional<QJsonObject> handled = m_browser->waitFor(u"handed_over"_s, {}, 5s);
            QVERIFY(handled);
            QCOMPARE(handled->value(u"exit_code"_s).toInt(-1), 0);
        }
        if (!error.isEmpty()) {
            QCOMPARE(account().integrations(), before);
            return;
        }
        QCOMPARE(account().integrations().size(), 1);
        const PelloIntegration google = account().integrations()[0];
        QCOMPARE(google.provider, u"google"_s);
        QCOMPARE(google.connected, connected);
        const QStringList services = connected ? QStringList{u"gmail"_s, u"calendar"_s} : QStringList{};
        QCOMPARE(google.services, services);
    }
};

QTEST_MAIN(TestAccountBrowser)
#include "tst_account_browser.moc"
