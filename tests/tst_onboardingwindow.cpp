#include "account/AccountClient.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"
#include "notch/FloatingWindows.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingModel.h"
#include "panel/Theme.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "support/ClickTarget.h"
#include "support/QuickItems.h"
#include "support/Xdotool.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The first item called `name` under `root`, through the visual tree (loaded steps included).
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Shown on screen: visible itself and all the way up, and not faded out.
bool showing(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.01)
            return false;
    }
    return item != nullptr;
}

class NoTokens : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> token(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> setToken(std::optional<QString>, QString) override { co_return true; }
};

// A private sound server with no microphone, so that one can be plugged in and out while a test watches.
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(const QString &folder)
        : m_socket(folder + u"/native"_s)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PULSE_RUNTIME_PATH"_s, folder);
        env.insert(u"PULSE_STATE_PATH"_s, folder);
        // The desktop's own sound server holds its name on the session bus.
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(u"pulseaudio"_s,
                       {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s,
                        u"--disallow-exit"_s,
                        u"--load=module-native-protocol-unix socket=%1 auth-anonymous=1"_s.arg(m_socket)});
    }
    ~PrivateSoundServer()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    [[nodiscard]] QString address() const { return u"unix:"_s + m_socket; }
    bool waitReady()
    {
        return QTest::qWaitFor([this] { return pactl({u"info"_s}); }, 5000);
    }
    bool pactl(const QStringList &arguments)
    {
        return QProcess::execute(u"pactl"_s, QStringList{u"-s"_s, address()} + arguments) == 0;
    }

private:
    QString m_socket;
    QProcess m_daemon;
};

using Step = OnboardingModel::Step;
} // namespace

// The onboarding window on the test desktop: place, keyboard, steps, ending, dragging, live grants; and the
// real program's first start.
class TestOnboardingWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<PrivateSoundServer> m_sound;
    std::unique_ptr<PelloSettings> m_settings;
    NoTokens m_tokens;
    QNetworkAccessManager m_network;
    WebAuthSession m_web{[](const QUrl &) { return false; }};
    std::unique_ptr<AccountClient> m_account;
    std::unique_ptr<platform::Screens> m_screens;
    std::unique_ptr<platform::PermissionService> m_permissions;
    std::unique_ptr<platform::WindowSystem> m_system;
    std::unique_ptr<FloatingWindows> m_windows;
    std::unique_ptr<OnboardingController> m_controller;
    int m_finished = 0;
    // The window's opacity and visibility when `finished` came.
    double m_opacityAtFinish = -1;
    bool m_visibleAtFinish = true;

    OnboardingController &show(bool developerSession)
    {
        m_finished = 0;
        m_controller = std::make_unique<OnboardingController>(
            OnboardingController::Services{*m_settings, m_account.get(), nullptr, *m_permissions, *m_windows,
                                           [developerSession] { return developerSession; }},
            [this] {
                ++m_finished;
                m_opacityAtFinish = m_window ? m_window->opacity() : -1;
                m_visibleAtFinish = m_window && m_window->isVisible();
            });
        m_controller->show();
        m_window = m_controller->window();
        return *m_controller;
    }
    QPointer<QQuickView> m_window;

    QQuickItem *item(const QString &name) { return findItem(m_window ? m_window->rootObject() : nullptr, name); }

    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    void goTo(Step step)
    {
        while (m_controller->model()->step() < step) {
            const Step before = m_controller->model()->step();
            m_controller->model()->next();
            QVERIFY(m_controller->model()->step() != before);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb" || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("needs the X11 test desktop and xdotool");
        // The program draws on the CPU where OpenGL would; the same window is run again that way.
        if (qEnvironmentVariable("PELLO_RENDERER") == u"software")
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Before anything asks for audio devices: the microphone's grant comes from this server.
        if (!QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty()) {
            QDir().mkpath(m_dir.filePath(u"pulse"_s));
            m_sound = std::make_unique<PrivateSoundServer>(m_dir.filePath(u"pulse"_s));
            QVERIFY(m_sound->waitReady());
            qputenv("PULSE_SERVER", m_sound->address().toUtf8());
        }
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        m_account = std::make_unique<AccountClient>(*m_settings, m_tokens, m_network, m_web);
        m_screens = platform::createScreens();
        m_permissions = platform::createPermissionService();
        m_system = platform::createWindowSystem();
        m_windows = std::make_unique<FloatingWindows>(*m_system, *m_screens);
    }

    void cleanup()
    {
        m_controller.reset();
        m_account = std::make_unique<AccountClient>(*m_settings, m_tokens, m_network, m_web);
    }

    // The card sits centred on the notch screen's visible area, 30 above its middle, fades in and takes the
    // keyboard from the window that had it; "Überspringen" fades it out before `finished`, which comes once,
    // and the keyboard goes back.
    void showSkipAndFocus()
    {
        ClickTarget before;
        before.show();
        QVERIFY(QTest::qWaitForWindowExposed(&before));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(before.winId())}));
        QTRY_COMPARE(QGuiApplication::focusWindow(), &before);

        show(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        const QRect visible = m_screens->preferredScreen()->availableFrame;
        const QRectF card = OnboardingController::contentRect(visible);
        QCOMPARE(card.size(), QSizeF(820, 560));
        QCOMPARE(card.center().x(), QRectF(visible).center().x());
        QCOMPARE(card.center().y(), QRectF(visible).center().y() - 30);
        const double margin = OnboardingController::shadowMargin;
        QCOMPARE(m_window->geometry(), card.adjusted(-margin, -margin, margin, margin).toAlignedRect());
        QTRY_COMPARE(m_window->opacity(), 1.0);
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_window.data());
        QVERIFY(m_system->ownWindows().nativeIds().contains(m_window->winId()));

        goTo(Step::Tour);
        QTRY_VERIFY(showing(item(u"skipTour"_s)));
        click(u"skipTour"_s);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_finished, 0);
        QTRY_COMPARE(m_finished, 1);
        QCOMPARE(m_opacityAtFinish, 0.0);
        QVERIFY(!m_visibleAtFinish);
        QVERIFY(!m_controller->window());
        QTRY_COMPARE(QGuiApplication::focusWindow(), &before);
        m_controller->model()->finish();
        QTest::qWait(300);
        QCOMPARE(m_finished, 1);
    }

    // The greeting's logo is on the card whichever renderer draws it (the software one draws no effects).
    void greetingLogo()
    {
        show(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QQuickItem *logo = item(u"bigLogo"_s);
        QVERIFY(logo);
        const QRect box = logo->mapRectToScene(logo->boundingRect()).toAlignedRect();
        QCOMPARE(box.size(), QSize(120, 80));
        // The two parts fill well over a third of their box.
        QTRY_VERIFY(quick::pixelsIn(m_window->grabWindow(), box, Theme::blue()) > box.width() * box.height() / 3);
    }

    // The account step: what shows and whether it can be passed, with clicks on the real buttons.
    void accountStep_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("developerSession");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("developerLink");

        QTest::newRow("neither") << false << false << false << false;
        QTest::newRow("developer session") << false << true << true << true;
        QTest::newRow("signed in") << true << false << true << false;
        QTest::newRow("signed in with developer session") << true << true << true << false;
    }
    void accountStep()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, developerSession);
        QFETCH(bool, passes);
        QFETCH(bool, developerLink);
        show(developerSession);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        click(u"helloNext"_s);
        QCOMPARE(m_controller->model()->step(), Step::Account);
        if (signedIn)
            m_account->useSampleData();

        QTRY_COMPARE(showing(item(u"developerLink"_s)), developerLink);
        QTRY_COMPARE(showing(item(u"signedInAs"_s)), signedIn);
        QCOMPARE(item(u"signInForm"_s)->property("active").toBool(), !signedIn);
        if (signedIn)
            QCOMPARE(item(u"accountEmail"_s)->property("text").toString(), u"lena.hoffmann@example.de"_s);
        QQuickItem *next = item(u"accountNext"_s);
        QCOMPARE(next->isEnabled(), passes);
        QCOMPARE(next->opacity(), passes ? 1.0 : 0.4);

        click(u"accountNext"_s);
        QCOMPARE(m_controller->model()->step(), passes ? Step::Permissions : Step::Account);
        if (developerLink) {
            // The link moves on as well, once.
            m_controller.reset();
            show(developerSession);
            QVERIFY(QTest::qWaitForWindowExposed(m_window));
            goTo(Step::Account);
            QTRY_VERIFY(showing(item(u"developerLink"_s)));
            click(u"developerLink"_s);
            QCOMPARE(m_controller->model()->step(), Step::Permissions);
        }
    }

    // The card takes the keyboard: typing with the real keyboard reaches the embedded sign-in form.
    void typingReachesTheSignInForm()
    {
        show(false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        goTo(Step::Account);
        QQuickItem *loader = item(u"signInForm"_s);
        QVERIFY(loader);
        QTRY_VERIFY(loader->property("status").toInt() != 2); // Loader.Loading
        if (loader->property("status").toInt() != 1) // Loader.Ready
            QSKIP("the sign-in form is not part of this build");
        QQuickItem *field = item(u"emailField"_s);
        QTRY_VERIFY(showing(field));
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_window.data());
        const QPoint at = m_window->mapToGlobal(field->mapToScene(QPointF(40, field->height() / 2)).toPoint());
        QVERIFY(xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s}));
        QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"jana@example.de"_s}));
        QObject *form = loader->property("item").value<QObject *>()->property("form").value<QObject *>();
        QTRY_COMPARE(form->property("email").toString(), u"jana@example.de"_s);
    }

    // On the last step the dots show it wide and blue, the earlier ones at 40 %; "Weiter" has nowhere to go.
    void dotsOnTheLastStep()
    {
        show(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        goTo(Step::Tour);
        m_controller->model()->next();
        QCOMPARE(m_controller->model()->step(), Step::Tour);
        QList<QQuickItem *> dots;
        for (QQuickItem *child : item(u"stepDots"_s)->childItems()) {
            if (child->objectName() == u"stepDot")
                dots.append(child);
        }
        QCOMPARE(dots.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QTRY_COMPARE(dots[i]->width(), i == 4 ? 18.0 : 6.0);
            const QColor color = dots[i]->property("color").value<QColor>();
            if (i == 4)
                QTRY_COMPARE(dots[i]->property("color").value<QColor>(), QColor(0, 104, 255));
            else
                QTRY_VERIFY(std::abs(dots[i]->property("color").value<QColor>().alphaF() - 0.40) < 0.01);
            Q_UNUSED(color);
        }
        // Only the current step can be pressed.
        QTRY_VERIFY(showing(item(u"startTour"_s)));
        QTRY_VERIFY(!showing(item(u"helloNext"_s)));
    }

    // "Tour starten" hides the window at once; a tour that cannot run (here no agent link) keeps its reason
    // and still ends the onboarding after the fade.
    void tourHidesAtOnce()
    {
        show(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        goTo(Step::Tour);
        QTRY_VERIFY(showing(item(u"startTour"_s)));
        QCOMPARE(item(u"startTour"_s)->property("title").toString(), u"Tour starten"_s);
        click(u"startTour"_s);
        QVERIFY(!m_window->isVisible());
        QTRY_COMPARE(m_finished, 1);
        QCOMPARE(m_opacityAtFinish, 0.0);
        QCOMPARE(m_controller->model()->tourError(), u"Pello antwortet gerade nicht. Versuch es gleich noch einmal."_s);
        QVERIFY(!m_controller->model()->tourRunning());
    }

    // Dragged by its background with the real mouse (no window manager here: the window follows itself);
    // a press on a button does not move it.
    void dragByBackground()
    {
        show(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(m_window->opacity(), 1.0);
        const QPoint start = m_window->position();
        // Between "Pello" and the dots in the header line.
        const QPoint grab = m_window->mapToGlobal(
            QPoint(int(OnboardingController::shadowMargin) + 400, int(OnboardingController::shadowMargin) + 44));
        QVERIFY(
            xdotool({u"mousemove"_s, QString::number(grab.x()), QString::number(grab.y()), u"mousedown"_s, u"1"_s}));
        for (int step = 1; step <= 6; ++step) {
            QVERIFY(
                xdotool({u"mousemove"_s, QString::number(grab.x() + 10 * step), QString::number(grab.y() + 5 * step)}));
            QTest::qWait(20);
        }
        QVERIFY(xdotool({u"mouseup"_s, u"1"_s}));
        QTRY_COMPARE(m_window->position(), start + QPoint(60, 30));

        QQuickItem *next = item(u"helloNext"_s);
        const QPoint button = m_window->mapToGlobal(next->mapToScene(QPointF(10, 10)).toPoint());
        QVERIFY(xdotool({u"mousemove"_s, QString::number(button.x()), QString::number(button.y()), u"mousedown"_s,
                         u"1"_s, u"mousemove"_s, QString::number(button.x() + 40), QString::number(button.y()),
                         u"mouseup"_s, u"1"_s}));
        QTest::qWait(100);
        QCOMPARE(m_window->position(), start + QPoint(60, 30));
    }

    // Plugging a microphone into the sound server flips its line to "Erlaubt" by itself, and unplugging it
    // flips it back; the other two lines are granted on X11.
    void microphoneLineFollowsTheSoundServer()
    {
        if (!m_sound)
            QSKIP("needs pulseaudio");
        show(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        goTo(Step::Permissions);
        QQuickItem *microphone = item(u"permission_microphone"_s);
        QVERIFY(microphone);
        // "Erlauben" opens the sound settings where the desktop has them; otherwise the line says what is missing.
        const bool settingsPage = m_permissions->canOpenSystemSettings(Permission::Microphone);
        QTRY_COMPARE(showing(findItem(microphone, u"allowButton"_s)), settingsPage);
        QVERIFY(!showing(findItem(microphone, u"grantedMark"_s)));
        QCOMPARE(microphone->property("line").toMap()[u"detail"_s].toString(),
                 settingsPage ? OnboardingModel::purpose(Permission::Microphone)
                              : OnboardingModel::whyMissing(Permission::Microphone));
        for (const QString &other : {u"permission_screen"_s, u"permission_accessibility"_s})
            QTRY_VERIFY(showing(findItem(item(other), u"grantedMark"_s)));

        // The lines are read again every second; a slower reading (or none) would leave it unchanged here.
        constexpr int refreshBound = 2500;
        QVERIFY(m_sound->pactl({u"load-module"_s, u"module-null-source"_s, u"source_name=plugged"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(showing(findItem(item(u"permission_microphone"_s), u"grantedMark"_s)), refreshBound);
        QTRY_VERIFY(!showing(findItem(item(u"permission_microphone"_s), u"allowButton"_s)));

        QCOMPARE(item(u"permission_microphone"_s)->property("line").toMap()[u"detail"_s].toString(),
                 OnboardingModel::purpose(Permission::Microphone));

        QVERIFY(m_sound->pactl({u"unload-module"_s, u"module-null-source"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!showing(findItem(item(u"permission_microphone"_s), u"grantedMark"_s)), refreshBound);
        QTRY_COMPARE(showing(findItem(item(u"permission_microphone"_s), u"allowButton"_s)), settingsPage);
    }

    // The real program on a clean home shows the onboarding; going through it with the real mouse stores it
    // as done, and the next start shows none.
    void firstStartOfTheProgram()
    {
        QTemporaryDir home;
        const QString run = home.filePath(u"run"_s);
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString session = home.filePath(u"dev-session.json"_s);
        QFile file(session);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"url\": \"ws://127.0.0.1:9\", \"token\": \"t\"}");
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, run);
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"PELLO_DEV_SESSION"_s, session);
        env.remove(u"PULSE_SERVER"_s);

        const auto onboardingWindow = [] {
            return xdotoolOutput({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Willkommen bei Pello$"_s});
        };
        QProcess pello;
        pello.setProcessEnvironment(env);
        pello.setProcessChannelMode(QProcess::ForwardedChannels);
        pello.start(QStringLiteral(PELLO_BINARY), {});
        QVERIFY(pello.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!onboardingWindow().isEmpty(), 15000);
        const QString id = onboardingWindow().section(u'\n', 0, 0);
        // "X: 123 Y: 45" style geometry: the card's corner is the window's plus the shadow margin.
        const QString geometry = xdotoolOutput({u"getwindowgeometry"_s, id});
        const QString position = geometry.section(u"Position: "_s, 1).section(u' ', 0, 0);
        const QPoint corner =
            QPoint(position.section(u',', 0, 0).toInt(), position.section(u',', 1, 1).toInt())
            + QPoint(int(OnboardingController::shadowMargin), int(OnboardingController::shadowMargin));
        QTest::qWait(500); // faded in

        // The primary button of each step sits at the bottom left of the card.
        const QPoint primary = corner + QPoint(48 + 12, 560 - 36 - 14);
        for (int step = 0; step < 4; ++step) {
            QVERIFY(xdotool(
                {u"mousemove"_s, QString::number(primary.x()), QString::number(primary.y()), u"click"_s, u"1"_s}));
            QTest::qWait(700); // the next step has come in
        }
        // "Überspringen" is the blue link right of "Tour starten".
        const QImage row = QGuiApplication::primaryScreen()->grabWindow(0, corner.x(), primary.y(), 500, 1).toImage();
        int link = -1;
        for (int x = 60; x < row.width() && link < 0; ++x) {
            const QColor c = row.pixelColor(x, 0);
            if (c.blue() > 200 && c.red() < 120 && c.green() > 90)
                link = x;
        }
        QVERIFY2(link > 0, "no link found on the tour step");
        QVERIFY(xdotool({u"mousemove"_s, QString::number(corner.x() + link + 4), QString::number(primary.y()),
                         u"click"_s, u"1"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(onboardingWindow().isEmpty(), 5000);
        const QString config = home.filePath(u"config/Tarvo/Pello.conf"_s);
        QTRY_VERIFY(QSettings(config, QSettings::IniFormat).value(u"onboardingDone"_s).toBool());
        pello.terminate();
        QVERIFY(pello.waitForFinished(5000));

        QProcess again;
        again.setProcessEnvironment(env);
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.start(QStringLiteral(PELLO_BINARY), {});
        QVERIFY(again.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!xdotoolOutput({u"search"_s, u"--name"_s, u"^Pello$"_s}).isEmpty(), 15000);
        QTest::qWait(1500);
        QVERIFY(onboardingWindow().isEmpty());
        again.terminate();
        QVERIFY(again.waitForFinished(5000));
    }
};

QTEST_MAIN(TestOnboardingWindow)
#include "tst_onboardingwindow.moc"
