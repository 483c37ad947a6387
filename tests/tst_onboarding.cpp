/*
 * Drives the onboarding model through its steps with its inputs set by each test: a permission
 * service whose grants each test writes, an account client that is signed in through sample data
 * or not, and a developer-session check passed as a lambda. The tests then compare steps, dots,
 * permission lines and the calls the model makes. The controller and AppDelegate tests run the
 * ending and the headless launch, and follow the onboarding through its tour. init resets the
 * settings file and environment before each test, so a stored onboardingDone or a forced
 * onboarding does not leak from one test into the next.
 */
#include "account/AccountClient.h"
#include "account/WebAuthSession.h"
#include "app/AppDelegate.h"
#include "app/PelloSettings.h"
#include "conversation/Conversation.h"
#include "notch/FloatingWindows.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingModel.h"
#include "platform/PermissionService.h"
#include "platform/null/NullWindowSystem.h"
#include "support/HeadlessServices.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Grants as a test sets them, and the requests the model makes.
class ScriptedPermissions : public platform::PermissionService
{
public:
    // Read live by status(), so a test can change a grant after the model exists and wait for a
    // refresh to see it.
    QHash<Permission, Status> statuses;
    // What `request` answers; the status does not change by asking.
    bool requestAnswer = false;
    // Those the desktop has a settings page for.
    QSet<Permission> openable;
    // Each request and settings opening in order, as "request:<name>" or "open:<name>"; tests
    // compare the whole list, so order and count both matter.
    QStringList calls;

    [[nodiscard]] Status status(Permission permission) const override
    {
        // A permission the test never set reads as Denied, so in grantsAreReadAgain only Screen,
        // the one set Authorized, shows as granted.
        return statuses.value(permission, Status::Denied);
    }
    bool request(Permission permission) override
    {
        calls.append(u"request:"_s + Permissions::rawValue(permission));
        // The answer leaves statuses untouched; the model decides from this bool alone whether to
        // open settings next, as the "screen granted on asking" row shows with a single call.
        return requestAnswer;
    }
    [[nodiscard]] bool canOpenSystemSettings(Permission permission) const override
    {
        return openable.contains(permission);
    }
    bool openSystemSettings(Permission permission) override
    {
        calls.append(u"open:"_s + Permissions::rawValue(permission));
        // The call is still recorded; no test here depends on the false result.
        return false;
    }
};

// Never yields a stored token, so the account client starts signed out until useSampleData signs
// it in.
class NoTokens : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> token(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> setToken(std::optional<QString>, QString) override { co_return true; }
};

// A real account client that is signed in (sample data) or not.
struct Account
{
    QTemporaryDir dir;
    // Members initialise in declaration order: dir must exist before its path is taken, and client
    // comes last because it is built from references to the four members above it.
    PelloSettings settings{nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat)};
    NoTokens tokens;
    QNetworkAccessManager network;
    // The browser opener answers false for every URL.
    WebAuthSession web{[](const QUrl &) { return false; }};
    AccountClient client{settings, tokens, network, web};
};

using Step = OnboardingModel::Step;
} // namespace

// Lets Step be used as a QTest column type and fetched with QFETCH.
Q_DECLARE_METATYPE(OnboardingModel::Step)

// The onboarding's step logic, permission lines and ending, and the launch sequence's onboarding branch.
class TestOnboarding : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set by headlessServices through its address; tourCallsTheAgent uses it to have an agent join
    // and to read the RPC calls made.
    FakeRoom *m_room = nullptr;

private Q_SLOTS:
    void init()
    {
        // A first launch each time: launchBranch writes onboardingDone into this file.
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        // The "forced" rows set this variable; without the unset it would stay set for later
        // tests.
        qunsetenv("PELLO_ONBOARDING");
        // No developer session unless a test writes one.
        qputenv("PELLO_DEV_SESSION", m_dir.filePath(u"no-session.json"_s).toUtf8());
    }

    // Pressing "Weiter" on every step: the account step holds without an account or developer session; the
    // developer link shows only while no account is signed in; the last step never moves on.
    void advance_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("developerSession");
        QTest::addColumn<bool>("canContinue");
        QTest::addColumn<bool>("developerLink");
        // The step held after pressing "Weiter" six more times from Account.
        QTest::addColumn<Step>("reached");

        QTest::newRow("neither") << false << false << false << false << Step::Account;
        QTest::newRow("developer session") << false << true << true << true << Step::Tour;
        QTest::newRow("signed in") << true << false << true << false << Step::Tour;
        // A signed-in account hides the developer link even when a session exists.
        QTest::newRow("both") << true << true << true << false << Step::Tour;
    }
    void advance()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, developerSession);
        QFETCH(bool, canContinue);
        QFETCH(bool, developerLink);
        QFETCH(Step, reached);

        // A fresh client per row, so sample data from one row does not carry into the next.
        Account account;
        if (signedIn)
            account.client.useSampleData();
        ScriptedPermissions permissions;
        // The lambda captures the row's value by reference and is asked again each time it is
        // needed.
        OnboardingModel model(&account.client, permissions, [&] { return developerSession; });
        QCOMPARE(model.step(), Step::Hello);
        QSignalSpy changed(&model, &OnboardingModel::stepChanged);
        model.next();
        QCOMPARE(model.step(), Step::Account);
        QCOMPARE(model.canContinue(), canContinue);
        QCOMPARE(model.showsDeveloperLink(), developerLink);
        QCOMPARE(model.email(), signedIn ? u"lena.hoffmann@example.de"_s : QString());
        // Six presses are more than the three needed from Account to Tour, so the extra ones show
        // that the last step holds; in the "neither" row every press stays on Account.
        for (int press = 0; press < 6; ++press)
            model.next();
        QCOMPARE(model.step(), reached);
        // The spy starts before the first press, so it counts every move; int(reached) equals that
        // count because the steps count up from Hello, e.g. Tour after four moves gives 4.
        QCOMPARE(changed.count(), int(reached));
    }

    // Signing in while the account step shows: the form gives way to the address, the link goes, "Weiter" works.
    void signingInOpensTheAccountStep()
    {
        Account account;
        ScriptedPermissions permissions;
        // Not signed in but with a developer session: the step can be passed and the link shows.
        OnboardingModel model(&account.client, permissions, [] { return true; });
        model.next();
        QVERIFY(model.showsDeveloperLink());
        QSignalSpy changed(&model, &OnboardingModel::accountChanged);
        // The model is already on the account step, so it has to pick up the client's sign-in as
        // it happens rather than at construction.
        account.client.useSampleData();
        QVERIFY(changed.count() > 0);
        QVERIFY(model.signedIn());
        QVERIFY(!model.showsDeveloperLink());
        QVERIFY(model.canContinue());
    }

    // The current step's dot is wide and blue; earlier ones brighter than later ones.
    void dots_data()
    {
        QTest::addColumn<int>("steps");
        for (int step = 0; step < OnboardingModel::stepCount(); ++step)
            QTest::addRow("step %d", step) << step;
    }
    void dots()
    {
        QFETCH(int, steps);
        ScriptedPermissions permissions;
        // No account client; the developer session alone lets next() pass the account step, so
        // `steps` presses land on step index `steps`.
        OnboardingModel model(nullptr, permissions, [] { return true; });
        for (int i = 0; i < steps; ++i)
            model.next();
        const QVariantList dots = model.dots();
        QCOMPARE(dots.size(), 5);
        for (int i = 0; i < dots.size(); ++i) {
            const QVariantMap dot = dots[i].toMap();
            QCOMPARE(dot[u"wide"_s].toBool(), i == steps);
            QCOMPARE(dot[u"blue"_s].toBool(), i == steps);
            const double alpha = dot[u"alpha"_s].toDouble();
            // For example at step 2: dots 0 and 1 have alpha 0.40, dot 2 has 1.0, dots 3 and 4
            // have 0.14.
            QCOMPARE(alpha, i < steps ? 0.40 : i > steps ? 0.14 : 1.0);
        }
    }

    // "Erlauben": the system's question where it can still ask, otherwise its settings.
    void permissionRequests_data()
    {
        using Status = platform::PermissionService::Status;
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("requestAnswer");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("microphone not asked yet")
            << Permission::Microphone << Status::NotDetermined << false << QStringList{u"request:microphone"_s};
        QTest::newRow("microphone denied")
            << Permission::Microphone << Status::Denied << false << QStringList{u"open:microphone"_s};
        // Screen and accessibility are requested even when Denied, and only a false answer goes on
        // to their settings; a denied microphone goes straight to settings.
        QTest::newRow("screen refused") << Permission::Screen << Status::Denied << false
                                        << QStringList{u"request:screen"_s, u"open:screen"_s};
        QTest::newRow("screen granted on asking")
            << Permission::Screen << Status::Denied << true << QStringList{u"request:screen"_s};
        QTest::newRow("accessibility refused") << Permission::Accessibility << Status::Denied << false
                                               << QStringList{u"request:accessibility"_s, u"open:accessibility"_s};
    }
    void permissionRequests()
    {
        QFETCH(Permission, permission);
        QFETCH(platform::PermissionService::Status, status);
        QFETCH(bool, requestAnswer);
        QFETCH(QStringList, calls);
        ScriptedPermissions permissions;
        permissions.statuses[permission] = status;
        permissions.requestAnswer = requestAnswer;
        // No developer-session check is given; the tests using it never leave the first step.
        OnboardingModel model(nullptr, permissions, {});
        model.requestPermission(Permissions::rawValue(permission));
        QCOMPARE(permissions.calls, calls);
        // A name no permission has records nothing, so the list is unchanged.
        model.requestPermission(u"camera"_s); // no such permission: nothing
        QCOMPARE(permissions.calls, calls);
    }

    // A line offers "Erlauben" only where the system can still ask or has a settings page; otherwise it
    // says why the permission is missing instead of what it is for.
    void permissionLines_data()
    {
        using Status = platform::PermissionService::Status;
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("requestable");
        QTest::addColumn<QString>("detail");

        const QString purpose = u"Nur solange du Strg Alt hältst."_s;
        const QString missing = u"Kein Mikrofon gefunden. Schließe eines an, dann erscheint es hier."_s;
        // Granted leaves nothing to request, even with a settings page.
        QTest::newRow("granted") << Status::Authorized << true << true << false << purpose;
        QTest::newRow("not asked yet") << Status::NotDetermined << false << false << true << purpose;
        QTest::newRow("denied, settings page") << Status::Denied << true << false << true << purpose;
        // The only row that shows why the permission is missing: denied, and no settings page to
        // send the user to.
        QTest::newRow("denied, nowhere to grant it") << Status::Denied << false << false << false << missing;
    }
    void permissionLines()
    {
        QFETCH(platform::PermissionService::Status, status);
        QFETCH(bool, openable);
        QFETCH(bool, granted);
        QFETCH(bool, requestable);
        QFETCH(QString, detail);
        ScriptedPermissions permissions;
        permissions.statuses[Permission::Microphone] = status;
        if (openable)
            permissions.openable.insert(Permission::Microphone);
        OnboardingModel model(nullptr, permissions, {});
        // The microphone comes first among the lines.
        const QVariantMap line = model.permissions().first().toMap();
        QCOMPARE(line[u"permission"_s], u"microphone"_s);
        QCOMPARE(line[u"title"_s], u"Mikrofon"_s);
        QCOMPARE(line[u"granted"_s].toBool(), granted);
        QCOMPARE(line[u"requestable"_s].toBool(), requestable);
        QCOMPARE(line[u"detail"_s].toString(), detail);
    }

    // A grant made elsewhere reaches its line at the next refresh while the permissions step shows, without
    // anything being pressed; a hidden window reads nothing.
    void grantsAreReadAgain()
    {
        using Status = platform::PermissionService::Status;
        ScriptedPermissions permissions;
        permissions.statuses[Permission::Screen] = Status::Authorized;
        OnboardingModel model(nullptr, permissions, [] { return true; });
        // A short interval lets QTRY_VERIFY see a refresh well inside its timeout.
        model.setRefreshInterval(20ms);
        const auto granted = [&](int line) { return model.permissions()[line].toMap()[u"granted"_s].toBool(); };
        QCOMPARE(model.permissions().size(), 3);
        // Lines run microphone, screen, accessibility; only Screen was set Authorized.
        QVERIFY(!granted(0) && granted(1) && !granted(2));

        model.next();
        model.next();
        QCOMPARE(model.step(), Step::Permissions);
        // Refreshing needs the window active as well as the permissions step showing.
        model.setActive(true);
        QSignalSpy changed(&model, &OnboardingModel::permissionsChanged);
        permissions.statuses[Permission::Microphone] = Status::Authorized;
        QTRY_VERIFY(granted(0));
        // Exactly one change: refreshes that find nothing new emit no signal.
        QCOMPARE(changed.count(), 1);

        model.setActive(false);
        permissions.statuses[Permission::Microphone] = Status::Denied;
        // 100 ms covers five 20 ms intervals; an inactive model reads nothing, so the line keeps
        // its old grant.
        QTest::qWait(100);
        QVERIFY(granted(0));
    }

    // Without a window the ending is at once, and only once.
    void finishWithoutWindow()
    {
        ScriptedPermissions permissions;
        Account account;
        platform::NullScreens screens;
        platform::NullWindowSystem system;
        // A window system with nothing to draw on, so the controller has no window to fade.
        FloatingWindows windows(system, screens);
        int finished = 0;
        OnboardingController controller(
            {account.settings, &account.client, nullptr, permissions, windows, [] { return true; }},
            [&] { ++finished; });
        // finish() without a shown window calls the callback at once.
        controller.model()->finish();
        QCOMPARE(finished, 1);
        // A second finish is ignored; the count stays at 1.
        controller.model()->finish();
        QCOMPARE(finished, 1);
    }

    // Onboarding not done, or forced by PELLO_ONBOARDING: the launch shows it; otherwise not.
    void launchBranch_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first start") << false << false << true;
        QTest::newRow("done") << true << false << false;
        QTest::newRow("done, forced") << true << true << true;
        QTest::newRow("not done, forced") << false << true << true;
    }
    void launchBranch()
    {
        QFETCH(bool, done);
        QFETCH(bool, forced);
        QFETCH(bool, shown);
        if (done)
            QSettings(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat).setValue(u"onboardingDone"_s, true);
        if (forced)
            qputenv("PELLO_ONBOARDING", "");
        // Fills m_room with the room this delegate uses.
        AppDelegate delegate(headlessServices(QDir(m_dir.path()), &m_room));
        QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        QCOMPARE(delegate.onboarding() != nullptr, shown);
        if (!shown)
            return;

        // Skipped on the last step: done, stored at once, and the controller released.
        OnboardingModel *model = delegate.onboarding()->model();
        // Guarded, so the controller's later deletion can be observed.
        QPointer<OnboardingController> controller = delegate.onboarding();
        qputenv("PELLO_DEV_SESSION", writeSession().toUtf8());
        // The developer session file only now exists, so the model is asked to read its inputs
        // again and the account step can be passed.
        model->refresh();
        // Without the session this loop would stay on Account forever.
        while (model->step() != Step::Tour)
            model->next();
        model->finish();
        QVERIFY(delegate.settings().onboardingDone());
        QCOMPARE(
            QSettings(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat).value(u"onboardingDone"_s).toBool(),
            true);
        QVERIFY(!delegate.onboarding());
        // The delegate lets go of the controller at once, but the object itself goes only later,
        // so the test waits for it.
        QTRY_VERIFY(!controller);
    }

    // A tour that fails (here: no room credentials) still ends the onboarding; its reason is kept and said
    // in the notch, since the window went when the tour began.
    void failedTourEndsOnboarding()
    {
        AppDelegate delegate(headlessServices(QDir(m_dir.path()), &m_room));
        QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        QVERIFY(delegate.onboarding());
        OnboardingModel *model = delegate.onboarding()->model();
        // Signed in, so the steps pass, but with no developer session the tour has no room
        // credentials.
        account(delegate).useSampleData();
        while (model->step() != Step::Tour)
            model->next();
        QSignalSpy running(model, &OnboardingModel::tourRunningChanged);
        QString error;
        connect(model, &OnboardingModel::tourErrorChanged, this, [&] { error = model->tourError(); });
        model->startTour();
        QVERIFY(model->tourRunning());
        QTRY_VERIFY(delegate.settings().onboardingDone());
        // Two changes: running when the tour starts, not running when it ends.
        QCOMPARE(running.count(), 2);
        QVERIFY(!error.isEmpty());
        QVERIFY(delegate.state().notice());
        // The notch notice carries the same text the model reported as its tour error.
        QCOMPARE(delegate.state().notice()->text, error);
        QVERIFY(!delegate.onboarding());
    }

    // The tour through the agent link: the call with the language, then the end.
    void tourCallsTheAgent()
    {
        const QString session = writeSession();
        qputenv("PELLO_DEV_SESSION", session.toUtf8());
        AppDelegate delegate(headlessServices(QDir(m_dir.path()), &m_room));
        delegate.settings().setLanguage(u"en"_s);
        QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        // An agent joins as soon as the room connects, so the tour's RPC has a receiver.
        m_room->joinOnConnect = {FakeRoom::participant(u"agent-1"_s, lk::ParticipantKind::Agent)};
        OnboardingModel *model = delegate.onboarding()->model();
        while (model->step() != Step::Tour)
            model->next();
        model->startTour();
        model->startTour(); // a second press while it runs starts nothing
        QTRY_VERIFY(delegate.settings().onboardingDone());
        QStringList tours;
        for (const FakeRoom::RpcCall &call : std::as_const(m_room->calls)) {
            if (call.method == u"pello.onboarding.tour")
                tours.append(call.payload);
        }
        // One call only, its payload carrying the language set before launch.
        QCOMPARE(tours, QStringList{u"{\"language\":\"en\"}"_s});
        QVERIFY(!delegate.state().notice());
    }

private:
    // Dereferences the delegate's account client directly.
    static AccountClient &account(AppDelegate &delegate) { return *delegate.account(); }

    QString writeSession()
    {
        const QString path = m_dir.filePath(u"dev-session.json"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("{\"url\": \"ws://127.0.0.1:1\", \"token\": \"t\"}");
        return path;
    }
};

// Creates the application object and runs every private slot as a test, with init before each.
QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
