#include "LiveKitRig.h"
#include "app/AppDelegate.h"
#include "guidance/ScreenOverlayController.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingModel.h"
#include "support/FakeLoginItem.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The tour of the onboarding through the real room: the program's window on the test desktop, the scripted
// agent answering "pello.onboarding.tour" and acting on the screen meanwhile.
class TestOnboardingLive : public QObject
{
    Q_OBJECT
    std::optional<rig::ServerInfo> m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<rig::ScriptedAgent> m_agent;

    QString settingsPath() const { return m_dir.filePath(u"settings.conf"_s); }

    // The program on its first start, with a developer session for a fresh room that the agent has joined;
    // the onboarding on its last step.
    void launch(const QJsonObject &tourScript)
    {
        const QString room = u"onboarding-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const QString session = m_dir.filePath(u"session.json"_s);
        QVERIFY(rig::writeDevSession(session, m_server->url,
                                     rig::mintToken(m_server->key, m_server->secret, {u"user"_s, room})));
        qputenv("PELLO_DEV_SESSION", session.toUtf8());

        m_agent = std::make_unique<rig::ScriptedAgent>();
        rig::ScriptedAgent::Options agentOptions;
        agentOptions.server = *m_server;
        agentOptions.room = room;
        QVERIFY(m_agent->start(agentOptions) && m_agent->waitReady());
        QJsonObject script = tourScript;
        script.insert(u"cmd"_s, u"register_rpc"_s);
        script.insert(u"method"_s, u"pello.onboarding.tour"_s);
        const auto registered = m_agent->request(script);
        QVERIFY(registered && registered->value(u"ok"_s).toBool());

        AppDelegate::Services services = AppDelegate::platformServices();
        services.loginItem = std::make_unique<FakeLoginItem>();
        QFile::remove(settingsPath());
        services.settingsStore = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        services.historyPath = m_dir.filePath(u"chat.json"_s);
        services.sounds = false;
        m_delegate = std::make_unique<AppDelegate>(std::move(services));
        QCOMPARE(m_delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        QVERIFY(m_delegate->onboarding());
        QQuickView *window = m_delegate->onboarding()->window();
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        OnboardingModel *model = m_delegate->onboarding()->model();
        while (model->step() != OnboardingModel::Step::Tour)
            model->next();
        QCOMPARE(model->step(), OnboardingModel::Step::Tour);
    }

    // Presses "Tour starten" on the real window.
    void pressStartTour()
    {
        QQuickView *window = m_delegate->onboarding()->window();
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = findButton(window->rootObject())) && button->isVisible() && button->opacity() > 0.99
                    && button->parentItem()->parentItem()->opacity() > 0.99);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QVERIFY(!window->isVisible());
        QVERIFY(m_delegate->onboarding()->model()->tourRunning());
    }

    static QQuickItem *findButton(QQuickItem *root)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == u"startTour")
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findButton(child))
                return found;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = rig::sharedServer();
        if (!m_server || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test environment's LiveKit server and X display");
    }

    void cleanup()
    {
        m_agent.reset();
        m_delegate.reset();
    }

    // The window goes at once; the agent gets the screen and then the call with the language, and may act on
    // the screen while it answers; its answer ends the onboarding, stored as done.
    void tourThroughTheAgent()
    {
        launch({{u"reply"_s, u"{\"ok\":true}"_s}, {u"delay_ms"_s, 1500}});
        pressStartTour();

        const auto tour = m_agent->waitFor(u"rpc_invoked"_s, [](const QJsonObject &e) {
            return e.value(u"method"_s).toString() == u"pello.onboarding.tour";
        });
        QVERIFY(tour);
        QCOMPARE(QJsonDocument::fromJson(tour->value(u"payload"_s).toString().toUtf8()).object(),
                 (QJsonObject{{u"language"_s, u"de"_s}}));
        // 180 s to answer; the room hands the agent that less the 7 s allowed for the round trip.
        QCOMPARE(tour->value(u"response_timeout_ms"_s).toInt(), 180000 - 7000);
        const auto screen = m_agent->waitFor(
            u"byte_stream"_s, [](const QJsonObject &e) { return e.value(u"topic"_s).toString() == u"pello.screen"; });
        QVERIFY(screen);
        QVERIFY(screen->value(u"arrival"_s).toInt() < tour->value(u"arrival"_s).toInt());

        // While the tour runs, the agent points at the screen; the onboarding waits for it.
        const auto pointed =
            m_agent->performRpc(u"user"_s, u"pello.ui.point"_s, u"{\"x\":0.5,\"y\":0.5,\"label\":\"Hier\"}"_s);
        QVERIFY(pointed && pointed->value(u"ok"_s).toBool());
        QVERIFY(m_delegate->overlay()->model()->cursorVisible());
        QVERIFY(m_delegate->onboarding());
        QVERIFY(!m_delegate->settings().onboardingDone());

        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->settings().onboardingDone(), 10000);
        QVERIFY(QSettings(settingsPath(), QSettings::IniFormat).value(u"onboardingDone"_s).toBool());
        QVERIFY(!m_delegate->onboarding());
        QVERIFY(!m_delegate->state().notice());
    }

    // The agent refusing the tour still ends the onboarding; its reason shows in the notch.
    void refusedTour()
    {
        launch({{u"error"_s, QJsonObject{{u"code"_s, 1500}, {u"message"_s, u"no tour today"_s}}}});
        OnboardingModel *model = m_delegate->onboarding()->model();
        QString error;
        connect(model, &OnboardingModel::tourErrorChanged, this, [&] { error = model->tourError(); });
        pressStartTour();
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->settings().onboardingDone(), 15000);
        QVERIFY(!error.isEmpty());
        QVERIFY(m_delegate->state().notice());
        QCOMPARE(m_delegate->state().notice()->text, error);
    }
};

QTEST_MAIN(TestOnboardingLive)
#include "tst_onboarding_live.moc"
