/*
 * Drives the real settings QML view in a QQuickView over an in-memory token store, an
 * AccountClient whose records each test sets through useData, and a PanelModel whose openUrl
 * action and WebAuthSession browser callback only record URLs. init builds fresh settings, web
 * session, client and panel for every test. open() then loads SettingsView.qml on a chosen page
 * and waits until its content has fully faded in. Helpers find items by object name inside the
 * page the content area currently shows. The tests check navigation, the connection line, sign-in
 * form checks and lifetime, and the account, plan, integrations and tasks pages against the data
 * given; cleanup tears down view, panel, client, web session and settings in that order.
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
#include "support/QuickItems.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// A keyring in memory.
class MemoryTokenStore : public TokenStore
{
public:
    // The key argument is ignored, so every key reads the one stored slot.
    QCoro::Task<std::optional<QString>> token(QString) override { co_return m_token; }
    // Always reports success; std::nullopt clears the slot.
    QCoro::Task<bool> setToken(std::optional<QString> token, QString) override
    {
        m_token = std::move(token);
        co_return true;
    }
    std::optional<QString> m_token;
};

// Every member default-constructed, so open finds no account in it and stores no token, as for a
// signed-out user.
AccountData signedOut()
{
    return {};
}
} // namespace

// Lets AccountData be a QTest data column and come back out through QFETCH.
Q_DECLARE_METATYPE(AccountData)

// The settings panel loaded for real with its pages and models, over an account client whose records are
// chosen per test. Its backend is a closed port on loopback, so every request the pages send fails at once,
// as without a network; the pages then keep what the client last published.
class TestSettingsView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt in init over the same INI path in m_dir, which lasts the whole run, so values one
    // test writes are still in the file for the next.
    std::unique_ptr<PelloSettings> m_settings;
    // Lives for the whole run; init resets the connection and open sets the page, so both start
    // known in every test.
    PelloState m_state;
    // Also shared across tests; open overwrites the stored token each time.
    MemoryTokenStore m_tokens;
    QNetworkAccessManager m_network;
    // URLs the web session asked the browser to open, cleared in init; tests count them to see
    // whether a sign-in went out.
    QList<QUrl> m_browserOpened;
    std::unique_ptr<WebAuthSession> m_web;
    std::unique_ptr<AccountClient> m_client;
    // URLs the panel's openUrl action received, such as a plan's checkout page.
    QList<QUrl> m_urlsOpened;
    std::unique_ptr<PanelModel> m_panel;
    std::unique_ptr<QQuickView> m_view;

    // The view over a client showing `data`; signed-in records come with a stored token, as after a sign-in.
    void open(const AccountData &data, SettingsPage shownPage)
    {
        // Set before the view loads, so pages that read the token at creation see it.
        m_tokens.m_token = data.account ? std::optional(u"token"_s) : std::nullopt;
        // The records go in first, so pages built by setSource read them right away.
        m_client->useData(data);
        // The page is chosen before loading, so the view opens directly on it rather than
        // switching after.
        m_state.setSettingsPage(shownPage);
        m_view = std::make_unique<QQuickView>();
        QmlModule::install(*m_view->engine());
        m_view->setColor(Theme::panel());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(816, 530);
        // The panel reaches the root object before its bindings first evaluate.
        m_view->setInitialProperties({{u"panel"_s, QVariant::fromValue(m_panel.get())}});
        m_view->setSource(QUrl(u"qrc:/qt/qml/Pello/panel/qml/SettingsView.qml"_s));
        // On a load failure the QML errors become the failure message.
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        m_view->show();
        // Exposure and activation are awaited so that later clicks and typed keys reach the
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTRY_VERIFY(item(u"pageTitle"_s));
        // Opacity 1 means the fade-in has finished, so later checks never read a half-shown page.
        QTRY_COMPARE(shownContent()->opacity(), 1.0);
    }

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *item(const QString &name) const { return quick::item(root(), name); }
    QQuickItem *shownContent() const
    {
        // The content area publishes the item it currently shows in its "shown" property; a page
        // fading out is not it.
        return root()->findChild<QQuickItem *>(u"content"_s)->property("shown").value<QQuickItem *>();
    }
    // The page the content area shows (not one fading out).
    QQuickItem *page() const
    {
        QQuickItem *shown = shownContent();
        QQuickItem *loader = shown ? quick::item(shown, u"page"_s) : nullptr;
        // The loader's "item" property is the loaded page; both steps yield null while nothing is
        // loaded.
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *onPage(const QString &name) const { return quick::item(page(), name); }
    // The form model is a child object of the page, found by type, not by name.
    SignInFormModel *form() const { return page()->findChild<SignInFormModel *>(); }
    // Row names are "navRow_" plus the page key, e.g. "navRow_voice".
    QQuickItem *navRow(const QString &page) const { return item(u"navRow_"_s + page); }

private Q_SLOTS:
    // Fonts are registered once, before any view loads, so text metrics are the same in every
    // test.
    void initTestCase() { Fonts::registerFonts(); }

    void init()
    {
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        // Port 1 on loopback, where nothing listens.
        m_settings->setApiOverride(QUrl(u"https://127.0.0.1:1"_s));
        m_browserOpened.clear();
        // Returning true lets the sign-in go on as if the browser had opened, which keeps the form
        // busy.
        m_web = std::make_unique<WebAuthSession>([this](const QUrl &url) {
            m_browserOpened.append(url);
            return true;
        });
        m_client = std::make_unique<AccountClient>(*m_settings, m_tokens, m_network, *m_web);
        m_urlsOpened.clear();
        PanelActions actions;
        // Records instead of launching anything.
        actions.openUrl = [this](const QUrl &url) { m_urlsOpened.append(url); };
        m_panel = std::make_unique<PanelModel>(m_state, *m_settings, m_client.get(), actions);
        // m_state outlives each test, so the connection is reset here rather than left as the
        // previous test set it.
        m_state.setConnection(PelloConnection::Kind::Offline);
    }
    void cleanup()
    {
        // A sign-in still waiting on the browser is ended while client and view both exist.
        m_client->cancelWebSignIn();
        // Reverse order of dependence: the view holds the panel, the panel the client, and the
        // client the web session and settings.
        m_view.reset();
        m_panel.reset();
        m_client.reset();
        m_web.reset();
        m_settings.reset();
    }

    // The panel opens on "Stimme": its number in blueSoft with the bar beside it; a click on "Aufgaben"
    // selects it, the bar slides there and the content shows its title.
    void navigation()
    {
        open(AccountClient::sampleData(), SettingsPage::Voice);
        // Compares as 32-bit ARGB, so the colour spec a QColor carries does not matter.
        const auto number = [this](const QString &page) {
            return quick::item(navRow(page), u"navNumber"_s)->property("color").value<QColor>().rgba();
        };
        const auto barBeside = [this](const QString &page) {
            QQuickItem *bar = item(u"navBar"_s);
            QQuickItem *row = navRow(page);
            // Vertical centres within half a pixel: a bar at y 100 with height 20 (centre 110)
            // sits beside a row at y 96 with height 28 (centre 110).
            return qAbs(bar->y() + bar->height() / 2 - (row->y() + row->height() / 2)) < 0.5;
        };
        QCOMPARE(quick::text(quick::item(navRow(u"voice"_s), u"navNumber"_s)), u"02"_s);
        QCOMPARE(number(u"voice"_s), Theme::blueSoft().rgba());
        QCOMPARE(number(u"tasks"_s), Theme::textTertiary().rgba());
        QVERIFY(barBeside(u"voice"_s));
        QCOMPARE(quick::text(item(u"pageTitle"_s)), u"Stimme"_s);

        quick::click(navRow(u"tasks"_s));
        // The state changes at once on the click; the bar, number colour and title animate, hence
        // QTRY below.
        QCOMPARE(m_state.settingsPage(), SettingsPage::Tasks);
        QTRY_VERIFY(barBeside(u"tasks"_s));
        QTRY_COMPARE(number(u"tasks"_s), Theme::blueSoft().rgba());
        QTRY_COMPARE(quick::text(item(u"pageTitle"_s)), u"Aufgaben"_s);

        // A third page, checked by its subtitle.
        quick::click(navRow(u"permissions"_s));
        QTRY_COMPARE(quick::text(item(u"pageSubtitle"_s)), u"Was Pello auf diesem Computer darf."_s);
    }

    void connectionLine_data()
    {
        // Each row pairs a connection state with the label and dot colour the view should show.
        QTest::addColumn<PelloConnection>("connection");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("offline") << PelloConnection(PelloConnection::Kind::Offline) << u"Bereit"_s << Theme::white(0.3);
        QTest::newRow("connecting") << PelloConnection(PelloConnection::Kind::Connecting) << u"Verbindet …"_s
                                    << QColor(255, 200, 87);
        QTest::newRow("online") << PelloConnection(PelloConnection::Kind::Online) << u"Verbunden"_s << Theme::green();
        // The failure reason is not shown; the label is the same for any reason.
        QTest::newRow("failed") << PelloConnection::failed(u"Zeitüberschreitung"_s) << u"Keine Verbindung"_s
                                << Theme::red();
    }
    void connectionLine()
    {
        QFETCH(PelloConnection, connection);
        open(signedOut(), SettingsPage::About);
        // Set after the view is up, so the line must follow a change and not only its starting
        // value.
        m_state.setConnection(connection);
        QTEST(quick::text(item(u"connectionLabel"_s)), "label");
        QFETCH(QColor, dot);
        QCOMPARE(item(u"connectionDot"_s)->property("color").value<QColor>().rgba(), dot.rgba());
    }

    // What the form holds lives as long as the page: typed, away and back, it starts empty.
    void pageChangeDiscardsTheForm()
    {
        open(signedOut(), SettingsPage::Account);
        // The form's email follows the field as it is typed, with no submit.
        quick::type(onPage(u"emailField"_s), u"lena@example.de"_s);
        QCOMPARE(form()->email(), u"lena@example.de"_s);

        m_state.setSettingsPage(SettingsPage::Voice);
        // Waits until the old account page is destroyed, so form() cannot find its model.
        QTRY_VERIFY(!item(u"pageContent_account"_s));
        m_state.setSettingsPage(SettingsPage::Account);
        // A fresh page with a fresh form model.
        QTRY_VERIFY(form());
        QCOMPARE(form()->email(), QString());
        QCOMPARE(quick::text(onPage(u"emailField"_s)), QString());
    }

    // Input the form refuses before anything is sent (it never gets busy), and input it sends as its digits.
    void signInInput_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error"); // right after the click
        QTest::addColumn<bool>("sent");
        QTest::newRow("address without at sign")
            << u"lena.example.de"_s << QString() << u"Bitte eine gültige E-Mail-Adresse."_s << false;
        QTest::newRow("only spaces") << u"   "_s << QString() << u"Bitte eine gültige E-Mail-Adresse."_s << false;
        QTest::newRow("five digits") << u"lena@example.de"_s << u"12345"_s << u"Der Code hat 6 Ziffern."_s << false;
        // After the space is dropped this is "1234567", seven digits.
        QTest::newRow("seven digits") << u"lena@example.de"_s << u"123 4567"_s << u"Der Code hat 6 Ziffern."_s << false;
        // Trimmed and stripped to "123456", which passes the check and goes out.
        QTest::newRow("groups with spaces and hyphen") << u"lena@example.de"_s << u" 123-456 "_s << QString() << true;
    }
    void signInInput()
    {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(bool, sent);
        open(signedOut(), SettingsPage::Account);
        quick::type(onPage(u"emailField"_s), email);
        // No code means the e-mail step is checked; otherwise the e-mail is set and the code step
        // checked.
        if (code.isEmpty()) {
            quick::click(onPage(u"sendCodeButton"_s));
        } else {
            // The code step's own field and button show after a code went out; the check is the same.
            form()->setCode(code);
            // Called by name through the meta-object; false would mean no invokable "verify"
            // exists.
            QVERIFY(QMetaObject::invokeMethod(form(), "verify"));
        }
        // Read straight after the call, before the event loop runs, so this is the form's own
        // check.
        QTEST(form()->error(), "error");
        // Refused input never sets busy; sent input is busy at once.
        QCOMPARE(form()->busy(), sent);
        if (!sent) {
            QCOMPARE(quick::text(onPage(u"formError"_s)), form()->error());
            return;
        }
        // Sent, to a backend that is not there.
        QTRY_VERIFY(!form()->busy());
        QCOMPARE(form()->error(), u"Keine Verbindung zu Tarvo."_s);
    }

    void codeDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("digits");
        QTest::newRow("plain") << u"123456"_s << u"123456"_s;
        QTest::newRow("spaces and hyphen") << u" 123-456 "_s << u"123456"_s;
        QTest::newRow("letters dropped") << u"12a34b56"_s << u"123456"_s;
        // Arabic-Indic digits count as their ASCII values.
        QTest::newRow("arabic-indic digits") << u"١٢٣٤٥٦"_s << u"123456"_s;
        // Nothing left gives an empty string.
        QTest::newRow("nothing") << u"-- --"_s << QString();
    }
    void codeDigits()
    {
        QFETCH(QString, typed);
        QTEST(SignInFormModel::codeDigits(typed), "digits");
    }

    // The e-mail is trimmed of spaces at both ends; line breaks are not spaces.
    void emailTrimming()
    {
        // Tab and no-break space count as spaces and go.
        QCOMPARE(SignInFormModel::trimmedEmail(u" \tlena@example.de\u00a0 "_s), u"lena@example.de"_s);
        QCOMPARE(SignInFormModel::trimmedEmail(u"lena@example.de\n"_s), u"lena@example.de\n"_s);
    }

    // While Google's page is open in the browser the form is busy: a second click opens nothing more, nor does
    // the e-mail button; calling the browser off ends it as cancelled.
    void secondClickWhileBusy()
    {
        open(signedOut(), SettingsPage::Account);
        // Opens the browser once and leaves the form busy.
        quick::click(onPage(u"googleButton"_s));
        QCOMPARE(m_browserOpened.size(), 1);
        QVERIFY(form()->busy());

        quick::click(onPage(u"googleButton"_s));
        quick::type(onPage(u"emailField"_s), u"lena@example.de"_s);
        // Both clicks and the typing happen while busy; none may open the browser again.
        quick::click(onPage(u"sendCodeButton"_s));
        QCOMPARE(m_browserOpened.size(), 1);
        // The send button shows the busy label though nothing was sent.
        QCOMPARE(onPage(u"sendCodeButton"_s)->property("title").toString(), u"Sende …"_s);
        // The refused clicks leave no error.
        QVERIFY(form()->error().isEmpty());

        QTRY_VERIFY(onPage(u"browserWaiting"_s));
        // The cancel button sits inside the waiting panel.
        quick::click(quick::item(onPage(u"browserWaiting"_s), u"cancelBrowserButton"_s));
        QTRY_VERIFY(!form()->busy());
        QCOMPARE(quick::text(onPage(u"formError"_s)), u"Anmeldung abgebrochen."_s);
        // The button is back to its idle label.
        QCOMPARE(onPage(u"sendCodeButton"_s)->property("title").toString(), u"Code per E-Mail schicken"_s);
    }

    void accountPage_data()
    {
        AccountData sample = AccountClient::sampleData();
        AccountData unnamed = sample;
        // Same records with only the account's name removed.
        unnamed.account->name.reset();
        AccountData loading = sample;
        // Same records with the usage not yet loaded.
        loading.usage.reset();

        QTest::addColumn<AccountData>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("figures"); // empty: still loading
        QTest::newRow("named") << sample << u"Lena Hoffmann"_s << u"lena.hoffmann@example.de"_s
                               << QStringList{u"141 / 600 Min."_s, u"368 / 3000 Min."_s, u"312 / 2000"_s};
        // Without a name the address becomes the title and the detail stays empty.
        QTest::newRow("without name") << unnamed << u"lena.hoffmann@example.de"_s << QString()
                                      << QStringList{u"141 / 600 Min."_s, u"368 / 3000 Min."_s, u"312 / 2000"_s};
        QTest::newRow("usage not loaded")
            << loading << u"Lena Hoffmann"_s << u"lena.hoffmann@example.de"_s << QStringList();
    }
    void accountPage()
    {
        QFETCH(AccountData, data);
        QFETCH(QStringList, figures);
        // Counts every finished reply, failed ones included.
        QSignalSpy requests(&m_network, &QNetworkAccessManager::finished);
        open(data, SettingsPage::Account);
        QTRY_VERIFY(onPage(u"accountRow"_s));
        QTEST(onPage(u"accountRow"_s)->property("title").toString(), "title");
        QTEST(onPage(u"accountRow"_s)->property("detail").toString(), "detail");
        QStringList shown;
        for (QQuickItem *line : quick::items(page(), u"usageLine"_s))
            shown.append(quick::text(quick::item(line, u"figures"_s)));
        QCOMPARE(shown, figures);
        // The loading indicator shows exactly when no figures do.
        QCOMPARE(onPage(u"usageLoading"_s) != nullptr, figures.isEmpty());
        // The page fetched the account on showing; that failed, and what the client had stays.
        QTRY_COMPARE(requests.count(), 1);
        QVERIFY(m_client->account());
    }

    // The current plan's column carries the marker and the blue rule; every other column offers a change,
    // which opens that plan's upgrade page. A plan the table does not know marks no column.
    void planRow_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("marked"); // empty: none
        QTest::newRow("free") << u"free"_s << u"free"_s;
        QTest::newRow("pro") << u"pro"_s << u"pro"_s;
        QTest::newRow("ultra") << u"ultra"_s << u"ultra"_s;
        QTest::newRow("unknown plan") << u"team"_s << QString();
    }
    void planRow()
    {
        QFETCH(QString, plan);
        QFETCH(QString, marked);
        AccountData data = AccountClient::sampleData();
        // Only the plan id changes; the rest of the sample stays.
        data.account->plan = plan;
        open(data, SettingsPage::Account);
        // Waits for the plan table before reading its columns.
        QTRY_VERIFY(onPage(u"plan_free"_s));
        for (const QString id : {u"free"_s, u"pro"_s, u"ultra"_s}) {
            QQuickItem *column = onPage(u"plan_"_s + id);
            const bool current = id == marked;
            QCOMPARE(quick::item(column, u"planMarker"_s) != nullptr, current);
            QCOMPARE(quick::item(column, u"planChange"_s) != nullptr, !current);
            QQuickItem *rule = quick::item(column, u"planRule"_s);
            // The current plan's rule is 2 high in blue; the others are 1 high in hairline colour.
            QCOMPARE(rule->height(), current ? 2.0 : 1.0);
            QCOMPARE(rule->property("color").value<QColor>().rgba(),
                     (current ? Theme::blue() : Theme::hairline()).rgba());
        }
        // The ultra column has no change button when it is the current plan.
        if (marked != u"ultra") {
            quick::click(quick::item(onPage(u"plan_ultra"_s), u"planChange"_s));
            // Exactly one URL opened: the client's checkout URL for ultra.
            QCOMPARE(m_urlsOpened, QList<QUrl>{m_client->checkoutURL(u"ultra"_s)});
        }
    }

    void integrations_data()
    {
        // The first integration's connected flag is set, and the plan's integrations limit is
        // either set or removed as if limits had not loaded.
        const auto with = [](bool connected, std::optional<bool> integrations) {
            AccountData data = AccountClient::sampleData();
            data.integrations.first().connected = connected;
            if (integrations)
                data.limits->integrations = *integrations;
            else
                data.limits.reset();
            return data;
        };
        QTest::addColumn<AccountData>("data");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("connected") << with(true, true)
                                   << u"Verbunden. Pello kann Mails suchen, lesen und Entwürfe schreiben und Termine "
                                      "eintragen. Senden fragt er vorher."_s
                                   << u"Trennen"_s << true;
        QTest::newRow("plan with integrations")
            << with(false, true) << u"Pello kann Mails suchen, lesen, Entwürfe schreiben und Termine eintragen."_s
            << u"Verbinden"_s << true;
        // Limits not loaded behave like a plan that has integrations: the button stays enabled.
        QTest::newRow("limits not loaded")
            << with(false, std::nullopt)
            << u"Pello kann Mails suchen, lesen, Entwürfe schreiben und Termine eintragen."_s << u"Verbinden"_s << true;
        QTest::newRow("plan without integrations")
            << with(false, false) << u"Ab Pro. Pello kann dann Mails und Termine für dich erledigen."_s
            << u"Verbinden"_s << false;
    }
    void integrations()
    {
        QFETCH(AccountData, data);
        QFETCH(bool, enabled);
        open(data, SettingsPage::Integrations);
        QQuickItem *row = onPage(u"googleRow"_s);
        QVERIFY(row);
        QTEST(row->property("detail").toString(), "detail");
        QQuickItem *button = quick::item(row, u"googleButton"_s);
        QTEST(button->property("title").toString(), "button");
        QCOMPARE(button->isEnabled(), enabled);
        // A disabled button is also dimmed to 0.4.
        QCOMPARE(button->opacity(), enabled ? 1.0 : 0.4);

        // A dimmed button does nothing; an enabled "Verbinden" opens Google's page and reads "Verbinde …".
        if (button->property("title").toString() == u"Verbinden") {
            quick::click(button);
            QCOMPARE(m_browserOpened.size(), enabled ? 1 : 0);
            QCOMPARE(button->property("title").toString(), enabled ? u"Verbinde …"_s : u"Verbinden"_s);
        }
    }

    void integrationsSignedOut()
    {
        open(signedOut(), SettingsPage::Integrations);
        QCOMPARE(quick::text(onPage(u"signedOutText"_s)),
                 u"Melde dich unter „Konto & Plan“ an, um Dienste zu verbinden."_s);
        QVERIFY(!onPage(u"googleRow"_s));
    }

    // Cancelling Google's page shows the error under the row; it stays through a new attempt.
    void integrationErrorStays()
    {
        AccountData data = AccountClient::sampleData();
        data.integrations.first().connected = false;
        open(data, SettingsPage::Integrations);
        QQuickItem *button = quick::item(onPage(u"googleRow"_s), u"googleButton"_s);
        quick::click(button);
        // Cancelled on the client directly, not through the view.
        m_client->cancelWebSignIn();
        QTRY_COMPARE(quick::text(onPage(u"integrationError"_s)), u"Anmeldung abgebrochen."_s);
        QCOMPARE(button->property("title").toString(), u"Verbinden"_s);
        // A new attempt starts; the earlier error must survive it.
        quick::click(button);
        QCOMPARE(button->property("title").toString(), u"Verbinde …"_s);
        QCOMPARE(quick::text(onPage(u"integrationError"_s)), u"Anmeldung abgebrochen."_s);
    }

    void tasks_data()
    {
        AccountData none = AccountClient::sampleData();
        // No tasks and no results.
        none.tasks.clear();
        none.results.clear();
        AccountData eight = AccountClient::sampleData();
        // Seven more results appended to the sample's own.
        for (int i = 1; i < 8; ++i)
            eight.results.append(PelloTaskResult{u"r%1"_s.arg(i), u"Aufgabe %1"_s.arg(i), u"Ergebnis"_s, QString()});

        QTest::addColumn<AccountData>("data");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("results");
        QTest::newRow("signed out") << signedOut() << u"Melde dich an, um Aufgaben zu nutzen."_s << 0 << 0;
        QTest::newRow("no tasks yet") << none << u"Noch keine Aufgaben."_s << 0 << 0;
        // The page shows five result entries of the eight it has.
        QTest::newRow("eight results") << eight << QString() << 2 << 5;
    }
    void tasks()
    {
        QFETCH(AccountData, data);
        open(data, SettingsPage::Tasks);
        // With tasks present the empty text is empty.
        QTEST(quick::text(onPage(u"tasksEmpty"_s)), "empty");
        QTEST(int(quick::items(page(), u"taskRow"_s).size()), "rows");
        QTEST(int(quick::items(page(), u"resultEntry"_s).size()), "results");
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
