/*
 * Runs the settings view's account page against a local backend started by the rig, with an SMTP
 * sink catching code mails and a keychain token store. initTestCase skips without the test network
 * or the backend's CA file, starts the sink before the backend so the backend can be given the
 * sink's port, points settings at the backend, trusts its CA and clears any stored token. Client,
 * panel and state then last the whole run; init clears faults, restores the default timeout and
 * loads a fresh view on the account page, and cleanup drops only the view. cleanupTestCase clears
 * the token once more.
 */
#include "account/AccountClient.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "app/QmlModule.h"
#include "panel/Fonts.h"
#include "panel/PanelModel.h"
#include "panel/SignInFormModel.h"
#include "panel/Theme.h"
#include "support/BackendRig.h"
#include "support/QuickItems.h"
#include "support/RunTask.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The account page against the local backend over real TLS on loopback: a sign-in typed into the form with
// the code from the mail the SMTP sink received, the token in the test desktop's keyring.
class TestSettingsViewLive : public QObject
{
    Q_OBJECT

    rig::SmtpSink m_sink;
    rig::Backend m_backend;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<PelloSettings> m_settings;
    KeychainTokenStore m_tokens{u"de.tarvo.pello.test.session"_s};
    QNetworkAccessManager m_network;
    // The browser callback returns false, so no browser ever opens.
    WebAuthSession m_web{[](const QUrl &) { return false; }};
    std::unique_ptr<AccountClient> m_client;
    PelloState m_state;
    std::unique_ptr<PanelModel> m_panel;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *page() const
    {
        auto *shown =
            m_view->rootObject()->findChild<QQuickItem *>(u"content"_s)->property("shown").value<QQuickItem *>();
        QQuickItem *loader = shown ? quick::item(shown, u"page"_s) : nullptr;
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *onPage(const QString &name) const { return quick::item(page(), name); }
    SignInFormModel *form() const { return page()->findChild<SignInFormModel *>(); }

    std::optional<QString> token()
    {
        // runTask runs the coroutine to its end; an outer empty optional, when the task gave no
        // value, reads as no token.
        return runTask(m_tokens.token(m_client->tokenKey())).first.value_or(std::nullopt);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!rig::networkAvailable())
            QSKIP("needs the test desktop's network namespace (./pello test)");
        if (!QFile::exists(rig::Backend::caFile()))
            QSKIP("the backend's certificates are missing (./pello setup makes them)");
        // Standard paths point to test locations for the whole run.
        QStandardPaths::setTestModeEnabled(true);
        Fonts::registerFonts();
        QVERIFY2(m_sink.start(), qPrintable(m_sink.errorString()));
        rig::Backend::Options options;
        // The backend mails codes to the sink, so the sink must already be listening.
        options.smtpPort = m_sink.port();
        QVERIFY2(m_backend.start(options), qPrintable(m_backend.errorString()));
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_settingsDir.filePath(u"settings.ini"_s), QSettings::IniFormat));
        m_settings->setApiOverride(m_backend.origin());
        m_client = std::make_unique<AccountClient>(*m_settings, m_tokens, m_network, m_web);
        // Trusts the backend's own CA for TLS on loopback.
        m_client->setExtraCertificateAuthorities(QSslCertificate::fromPath(rig::Backend::caFile()));
        // A token left from an earlier run would open the page signed in.
        QVERIFY(runTask(m_tokens.setToken(std::nullopt, m_client->tokenKey())).first.value_or(false));
        m_panel = std::make_unique<PanelModel>(m_state, *m_settings, m_client.get(), PanelActions{});
    }

    void init()
    {
        // Each test starts with no injected faults on the backend.
        QVERIFY(m_backend.clearFaults());
        // One test lowers the timeout; it is restored before every test.
        m_client->setRequestTimeout(AccountClient::requestTimeout);
        m_state.setSettingsPage(SettingsPage::Account);
        m_view = std::make_unique<QQuickView>();
        QmlModule::install(*m_view->engine());
        m_view->setColor(Theme::panel());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(816, 530);
        m_view->setInitialProperties({{u"panel"_s, QVariant::fromValue(m_panel.get())}});
        m_view->setSource(QUrl(u"qrc:/qt/qml/Pello/panel/qml/SettingsView.qml"_s));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // The account page is up with its sign-in form.
        QTRY_VERIFY(page() && form());
    }
    void cleanup() { m_view.reset(); }

    void cleanupTestCase()
    {
        // No sign-in is left in the shared keyring.
        if (m_client)
            runTask(m_tokens.setToken(std::nullopt, m_client->tokenKey()));
    }

    // The address typed with spaces around it, the code typed as two groups: the page turns into the account
    // with its plan marked and this month's usage; signing out brings the form back.
    void signInThroughTheForm()
    {
        const QString email = u"formular@example.de"_s;
        // Spaces around the address, which the form trims before sending.
        quick::type(onPage(u"emailField"_s), u"  "_s + email + u" "_s);
        quick::click(onPage(u"sendCodeButton"_s));
        // Real round trips, so the wait is longer than QTRY's default.
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"codeField"_s), 10000);
        QCOMPARE(quick::text(onPage(u"codeSentText"_s)), u"Code an %1 geschickt."_s.arg(email));
        // The code is read from the mail the sink received for this address.
        const QString code = m_sink.waitForCode(email);
        QCOMPARE(code.size(), 6);

        // Typed as two groups of three with a space between.
        quick::type(onPage(u"codeField"_s), code.left(3) + u" "_s + code.mid(3));
        // Return submits the code step.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"accountRow"_s), 10000);
        // A successful sign-in stores the token in the keyring.
        QVERIFY(token());
        QCOMPARE(onPage(u"accountRow"_s)->property("title").toString(), email);
        QVERIFY(quick::item(onPage(u"plan_free"_s), u"planMarker"_s));
        QVERIFY(!quick::item(onPage(u"plan_pro"_s), u"planMarker"_s));
        QStringList figures;
        QTRY_COMPARE(quick::items(page(), u"usageLine"_s).size(), 3);
        for (QQuickItem *line : quick::items(page(), u"usageLine"_s))
            figures.append(quick::text(quick::item(line, u"figures"_s)));
        // A fresh account shows no usage against the free plan's limits.
        QCOMPARE(figures, (QStringList{u"0 / 30 Min."_s, u"0 / 60 Min."_s, u"0 / 100"_s}));

        quick::click(onPage(u"signOutButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"emailField"_s), 10000);
        // Signing out removes the token as well.
        QVERIFY(!token());
    }

    // While the first request hangs, a second click sends nothing: when the first gives up, the form is still
    // on the e-mail step with the first one's error. The next click goes out.
    void secondClickWhileBusySendsNothing()
    {
        const QString email = u"zweimal@example.de"_s;
        // A short timeout, so the hanging request gives up within the wait below.
        m_client->setRequestTimeout(1500ms);
        // A fault on the e-mail start endpoint keeps the first request hanging.
        QVERIFY(m_backend.fault(u"/api/pello/auth/email/start"_s, 200, {}, {}, true, 1));
        quick::type(onPage(u"emailField"_s), email);
        quick::click(onPage(u"sendCodeButton"_s));
        QVERIFY(form()->busy());
        QCOMPARE(onPage(u"sendCodeButton"_s)->property("title").toString(), u"Sende …"_s);
        // Clicked again while busy; this must send nothing.
        quick::click(onPage(u"sendCodeButton"_s));

        QTRY_VERIFY_WITH_TIMEOUT(!form()->busy(), 10000);
        QCOMPARE(form()->error(), u"Keine Verbindung zu Tarvo."_s);
        // Still on the e-mail step.
        QVERIFY(!form()->codeSent());

        // Clicked again after the failure, this request goes out and a code is mailed.
        quick::click(onPage(u"sendCodeButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(form()->codeSent(), 10000);
        QCOMPARE(m_sink.waitForCode(email).size(), 6);
        QVERIFY(form()->error().isEmpty());
    }
};

QTEST_MAIN(TestSettingsViewLive)
#include "tst_settingsview_live.moc"
