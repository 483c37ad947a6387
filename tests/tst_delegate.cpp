/*
 * Unit tests drive an AppDelegate built over headless services and a temporary directory, with no
 * real platform behind it. Each case builds its own delegate, calls applicationDidFinishLaunching,
 * then changes its state or settings and watches the resulting signals with QSignalSpy or reads
 * the files it writes. They cover the launch outcome under the render switches, the debounced
 * settings push, the glow and overlay signals, the order of Escape actions, the history file, the
 * send path, the QML bindings and font registration. init runs before every case and clears the
 * files and environment variables a previous case may have left behind.
 */
#include "app/AppDelegate.h"
#include "app/QmlModule.h"
#include "base/BuildConfig.h"
#include "conversation/Conversation.h"
#include "panel/Fonts.h"
#include "platform/null/NullPlatform.h"
#include "support/HeadlessServices.h"
#include "tools/DesignSnapshots.h"

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// One test object serves every case, so m_dir and its files persist across cases; that is why init
// has to remove them.
class TestDelegate : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Starts null; only its address is handed to headlessServices.
    FakeRoom *m_room = nullptr;

    // The 400 ms default matches the production value checked in productionDebounceIs400ms; cases
    // that wait for a push pass a shorter one.
    std::unique_ptr<AppDelegate> makeDelegate(std::chrono::milliseconds debounce = 400ms)
    {
        AppDelegate::Options options;
        options.settingsDebounce = debounce;
        // Rooting the services in m_dir puts settings.conf and chat.json in the temporary
        // directory, where init removes them and clearHistory reads them back.
        return std::make_unique<AppDelegate>(headlessServices(QDir(m_dir.path()), &m_room), options);
    }

private Q_SLOTS:
    void init()
    {
        // Without this, a delegate would start from the previous case's settings or history.
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        QFile::remove(m_dir.filePath(u"chat.json"_s));
        // These must be unset, not just emptied: renderSwitchWins shows that an empty value still
        // triggers its switch.
        for (const char *name : {"PELLO_DMG_BACKGROUND", "PELLO_ICON", "PELLO_SNAPSHOTS", "PELLO_SELFTEST_CHAT",
                                 "PELLO_PREVIEW", "PELLO_ONBOARDING"})
            qunsetenv(name);
    }

    void launchKeepsRunning()
    {
        auto delegate = makeDelegate();
        QCOMPARE(delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        // All four panel actions are set after a running launch; later cases call clearHistory and
        // send directly.
        QVERIFY(delegate->panelActions().send && delegate->panelActions().clearHistory && delegate->panelActions().quit
                && delegate->panelActions().preview);
    }

    // A render switch ends the process even when other switches are set, and even when empty.
    void renderSwitchWins()
    {
        qputenv("PELLO_ICON", "");
        qputenv("PELLO_SELFTEST_CHAT", "Hallo");
        auto delegate = makeDelegate();
        QSignalSpy glow(delegate.get(), &AppDelegate::glowUpdated);
        // A normal launch emits glowUpdated once (see edgeGlowInput), so a count of zero shows the
        // launch returned before reaching that step.
        QCOMPARE(delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Exit);
        QCOMPARE(glow.count(), 0); // nothing after the render step ran
    }

    // The artwork switches write their PNG and end the launch: the icon 1024 square with its artwork inside
    // a transparent margin, the installer artwork 640 × 400 at scale 2, opaque.
    void artworkRenders_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transparentCorner");
        QTest::newRow("icon") << QByteArray("PELLO_ICON") << QSize(1024, 1024) << true;
        // The installer size is 640 × 400 at scale 2, giving 1280 × 800 pixels.
        QTest::newRow("installer") << QByteArray("PELLO_DMG_BACKGROUND") << QSize(1280, 800) << false;
    }

    void artworkRenders()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QSize, size);
        QFETCH(bool, transparentCorner);
        // Each row writes its own file, e.g. "PELLO_ICON.png" inside m_dir.
        const QString path = m_dir.filePath(QString::fromLatin1(variable) + u".png"_s);
        qputenv(variable.constData(), path.toLocal8Bit());
        auto delegate = makeDelegate();
        QCOMPARE(delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Exit);
        QCOMPARE(delegate->exitCode(), 0);
        const QImage image(path);
        QCOMPARE(image.size(), size);
        // Pixel (4, 4) lies in the icon's margin, so it is transparent for the icon and opaque for
        // the installer artwork.
        QCOMPARE(qAlpha(image.pixel(4, 4)) == 0, transparentCorner);
        // The centre pixel, (512, 512) or (640, 400), is opaque in both images.
        QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
        if (transparentCorner) // the artwork's tile starts 100 in
            QCOMPARE(qAlpha(image.pixel(512, 110)), 255);
    }

    // A render that cannot write its file fails the launch instead of pretending.
    void artworkUnwritable()
    {
        // The parent folders are never created, so the write fails and the exit code is 1 instead
        // of 0.
        qputenv("PELLO_ICON", m_dir.filePath(u"missing/folder/icon.png"_s).toLocal8Bit());
        auto delegate = makeDelegate();
        QCOMPARE(delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Exit);
        QCOMPARE(delegate->exitCode(), 1);
    }

    // The debounced push: a burst of edits is one update, carrying the values of when it fires.
    void settingsPushDebounced()
    {
        // A 30 ms window keeps the waits short; the 1000 ms waits leave ample slack.
        auto delegate = makeDelegate(30ms);
        QCOMPARE(delegate->applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        QSignalSpy pushed(delegate.get(), &AppDelegate::settingsPushed);
        PelloSettings &settings = delegate->settings();
        QString voiceAtPush;
        // The value is read when the signal fires, which lets the test show that the push reflects
        // the last edit of the burst, not the first.
        connect(delegate.get(), &AppDelegate::settingsPushed, this, [&] { voiceAtPush = settings.voice(); });

        settings.setVoice(u"Jenny"_s);
        settings.setSpeakingRate(1.2);
        settings.setVoice(u"Bianca"_s);
        // The three edits emit nothing synchronously; the push only comes from the debounce timer.
        QCOMPARE(pushed.count(), 0);
        QVERIFY(pushed.wait(1000));
        // Waiting twice the debounce interval shows that the burst of three edits produced exactly
        // one push.
        QTest::qWait(60);
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(voiceAtPush, u"Bianca"_s);

        // An edit after the push starts a new window, so it produces a second push.
        settings.setEdgeGlow(false);
        QVERIFY(pushed.wait(1000));
        QCOMPARE(pushed.count(), 2);
    }

    void productionDebounceIs400ms() { QCOMPARE(AppDelegate::Options{}.settingsDebounce, 400ms); }

    void edgeGlowInput()
    {
        auto delegate = makeDelegate();
        QSignalSpy glow(delegate.get(), &AppDelegate::glowUpdated);
        delegate->applicationDidFinishLaunching();
        // At launch the phase is not Listening and the microphone is not live, so the first value
        // is false.
        QCOMPARE(glow.count(), 1); // the current value at launch
        QCOMPARE(glow.last().at(0).toBool(), false);

        PelloState &state = delegate->state();
        state.setPhase(PelloPhase::Kind::Listening);
        QCOMPARE(glow.count(), 1); // microphone not live yet: still off
        state.setMicLive(true);
        // The glow needs both the Listening phase and a live microphone; only the second of the
        // two changes emits.
        QCOMPARE(glow.count(), 2);
        QCOMPARE(glow.last().at(0).toBool(), true);
        delegate->settings().setEdgeGlow(false);
        QCOMPARE(glow.last().at(0).toBool(), false);
        // With edge glow switched off, these changes leave the computed value at false, so nothing
        // is emitted and the count stays at 3.
        state.setPhase(PelloPhase::Kind::Thinking); // still off: no update
        state.setMicLive(false);
        QCOMPARE(glow.count(), 3);
    }

    void pointerGoneClearsOverlay()
    {
        auto delegate = makeDelegate();
        QSignalSpy cleared(delegate.get(), &AppDelegate::overlayCleared);
        delegate->applicationDidFinishLaunching();
        QCOMPARE(cleared.count(), 1); // cleared once at launch

        PelloState &state = delegate->state();
        state.setPointer(PelloPointer{0.2, 0.3, u"Hier"_s});
        state.setPointer(PelloPointer{0.5, 0.5, u"Dort"_s});
        // Moving from one pointer to another does not clear the overlay; only clearing the pointer
        // does.
        QCOMPARE(cleared.count(), 1);
        state.setPointer(std::nullopt);
        QCOMPARE(cleared.count(), 2);
    }

    // A Wayland session, read from the environment, is said once in the notch; X11 alone says nothing.
    void waylandSessionNotice_data()
    {
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("says"); // a phrase of the notice; empty: no notice

        // The columns map to WAYLAND_DISPLAY, XDG_SESSION_TYPE and DISPLAY in that order; an empty
        // value means the variable is unset (see the loop below).
        QTest::newRow("x11") << QString() << u"x11"_s << u":0"_s << QString();
        QTest::newRow("wayland display") << u"wayland-0"_s << QString() << u":0"_s << u"nur X11-Programme"_s;
        QTest::newRow("session type") << QString() << u"wayland"_s << u":1"_s << u"nur X11-Programme"_s;
        QTest::newRow("session type, any case") << QString() << u"Wayland"_s << u":1"_s << u"nur X11-Programme"_s;
        // Wayland without a DISPLAY variable produces a different notice from Wayland with X11
        // programs still available.
        QTest::newRow("no XWayland") << u"wayland-0"_s << u"wayland"_s << QString() << u"Ohne XWayland"_s;
    }
    void waylandSessionNotice()
    {
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, sessionType);
        QFETCH(QString, display);
        QFETCH(QString, says);
        const char *names[] = {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"};
        const QString values[] = {waylandDisplay, sessionType, display};
        // The original values are kept so the scope guard can restore them, even when a QCOMPARE
        // returns early.
        std::optional<QByteArray> saved[3];
        for (int i = 0; i < 3; ++i) {
            if (qEnvironmentVariableIsSet(names[i]))
                saved[i] = qgetenv(names[i]);
            if (values[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], values[i].toUtf8());
        }
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < 3; ++i) {
                if (saved[i])
                    qputenv(names[i], *saved[i]);
                else
                    qunsetenv(names[i]);
            }
        });

        AppDelegate::Services services = headlessServices(QDir(m_dir.path()), &m_room);
        // The session is read only after the variables above are set, replacing the headless
        // default so the environment takes effect.
        services.session = platform::Session::current();
        AppDelegate::Options options;
        // A 50 ms duration lets QTRY_VERIFY see the notice disappear within its default timeout.
        options.sessionNoticeDuration = 50ms;
        AppDelegate delegate(std::move(services), options);
        QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::Running);
        const std::optional<PelloNotice> notice = delegate.state().notice();
        QCOMPARE(notice.has_value(), !says.isEmpty());
        if (!notice)
            return;
        QCOMPARE(notice->title, u"Wayland"_s);
        QVERIFY2(notice->text.contains(says), qPrintable(notice->text));
        QTRY_VERIFY(!delegate.state().notice()); // it goes by itself
    }

    void escapeRule()
    {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        PelloState &state = delegate->state();
        using E = AppDelegate::EscapeAction;

        // Escape handles one thing per press, in this order: whiteboard, panel, notice, then
        // stopping the conversation.
        QCOMPARE(delegate->handleEscape(), E::None);
        // The controller stays null until the first "whiteboard.open".
        QVERIFY(!delegate->whiteboardController()); // made on first use only
        delegate->handleUI(u"whiteboard.open"_s, {});
        state.setPanel(PelloPanel::Chat);
        state.setNotice(PelloNotice{u"Hinweis"_s, u"Text"_s});
        state.setPhase(PelloPhase::Kind::Speaking);
        QCOMPARE(delegate->handleEscape(), E::CloseWhiteboard);
        QVERIFY(!delegate->whiteboard().isOpen());
        QVERIFY(state.panel());
        QCOMPARE(delegate->handleEscape(), E::ClosePanel);
        QVERIFY(state.notice());
        QCOMPARE(delegate->handleEscape(), E::ClearNotice);
        // Clearing the notice leaves the Speaking phase untouched; only the next press stops it.
        QCOMPARE(state.phase(), PelloPhase(PelloPhase::Kind::Speaking));
        QCOMPARE(delegate->handleEscape(), E::Stop);
        QCOMPARE(state.phase(), PelloPhase(PelloPhase::Kind::Idle)); // the conversation stopped

        // A pointer on its own, or acting on its own, is enough to make Escape stop, and the stop
        // clears it.
        state.setPointer(PelloPointer{0.5, 0.5, {}});
        QCOMPARE(delegate->handleEscape(), E::Stop);
        QVERIFY(!state.pointer());
        state.setActing(true);
        QCOMPARE(delegate->handleEscape(), E::Stop);
        QVERIFY(!state.acting());
        QCOMPARE(delegate->handleEscape(), E::None);
    }

    // Dictated text still going out after the keys were let go (the phase is idle by then): Escape stops it.
    void escapeStopsDictatedTyping()
    {
        // Reports busy until cancel is called, so Escape returns Stop here even though the phase
        // is idle.
        struct BusyInput : platform::TextInput
        {
            bool busy = true;
            int cancels = 0;
            [[nodiscard]] bool isAvailable() const override { return true; }
            void typeText(const QString &) override {}
            void pressBackspace(int) override {}
            void pressChord(Qt::KeyboardModifiers, char32_t) override {}
            void cancel() override
            {
                ++cancels;
                busy = false;
            }
            [[nodiscard]] bool isBusy() const override { return busy; }
        };
        auto input = std::make_unique<BusyInput>();
        // The reference is taken before the unique_ptr is moved into services; it stays valid
        // while the delegate owns the input.
        BusyInput &typing = *input;
        AppDelegate::Services services = headlessServices(QDir(m_dir.path()), &m_room);
        services.textInput = std::move(input);
        AppDelegate delegate(std::move(services));
        delegate.applicationDidFinishLaunching();
        QCOMPARE(delegate.handleEscape(), AppDelegate::EscapeAction::Stop);
        QCOMPARE(typing.cancels, 1);
        // cancel cleared busy, so there is nothing left for the second press to stop.
        QCOMPARE(delegate.handleEscape(), AppDelegate::EscapeAction::None);
    }

    // Clearing with keeping off still leaves a file with an empty list.
    void clearHistory()
    {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        delegate->settings().setKeepHistory(false);
        // Two default turns are enough to show that the list is emptied.
        delegate->state().setHistory({ChatTurn{}, ChatTurn{}});
        delegate->panelActions().clearHistory();
        QVERIFY(delegate->state().history().isEmpty());
        QFile file(m_dir.filePath(u"chat.json"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[]"));
    }

    // Switching history keeping off deletes the file; on writes the history held in memory.
    void keepHistorySwitch()
    {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        ChatTurn turn;
        turn.question = u"Frage"_s;
        delegate->state().setHistory({turn});
        // Turning keeping off removes chat.json.
        delegate->settings().setKeepHistory(false);
        QVERIFY(!QFile::exists(m_dir.filePath(u"chat.json"_s)));
        // Turning it back on writes the one turn held in memory, so the file reappears.
        delegate->settings().setKeepHistory(true);
        QVERIFY(QFile::exists(m_dir.filePath(u"chat.json"_s)));
    }

    // The panel's send action asks the agent through the conversation; without any session that
    // fails visibly.
    void sendAsks()
    {
        // The session file does not exist, so the delegate has no session to connect with.
        qputenv("PELLO_DEV_SESSION", m_dir.filePath(u"missing.json"_s).toUtf8());
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        delegate->panelActions().send(u"Hallo"_s);
        // The question is recorded in the history before the failure, which arrives
        // asynchronously, hence QTRY_COMPARE.
        QCOMPARE(delegate->state().history().last().question, u"Hallo"_s);
        QTRY_COMPARE(delegate->state().phase(), PelloPhase::failed(u"Pello ist noch nicht mit Tarvo verbunden."_s));
        QCOMPARE(delegate->state().notice()->title, u"Das hat nicht geklappt"_s);
        qunsetenv("PELLO_DEV_SESSION");
    }

    // Views bind to the shared objects through the Pello QML module.
    void qmlSeesState()
    {
        auto delegate = makeDelegate();
        QQmlEngine engine;
        QmlModule::install(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Pello\nQtObject { property string phase: state.phase.name;"
                          " property string voice: settings.voice; property bool busy: state.isBusy }",
                          QUrl());
        // The context properties are set before create(), so the bindings resolve when the object
        // is built.
        engine.rootContext()->setContextProperty(u"state"_s, &delegate->state());
        engine.rootContext()->setContextProperty(u"settings"_s, &delegate->settings());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("phase").toString(), u"idle"_s);
        delegate->state().setPhase(PelloPhase::failed(u"x"_s));
        QCOMPARE(object->property("phase").toString(), u"failed"_s);
        // A failed phase counts as busy.
        QCOMPARE(object->property("busy").toBool(), true);
        delegate->settings().setVoice(u"Natasha"_s);
        QCOMPARE(object->property("voice").toString(), u"Natasha"_s);
    }

    void fontsRegisterOnce()
    {
        QTemporaryDir empty;
        // An empty folder and a missing path contribute no fonts, so the count is 0.
        QCOMPARE(Fonts::registerFirstFolder({empty.path(), u"/nonexistent"_s}), 0);
        // Taken before the second registerFonts call, so an unchanged list proves that call added
        // nothing.
        const QStringList families = QFontDatabase::families();
        // The first call happened in the launches above; a second call does nothing.
        QCOMPARE(Fonts::registerFonts(), false);
        QCOMPARE(QFontDatabase::families(), families);
        // The family checks run only when the source tree actually ships .ttf files.
        if (!QDir(QString::fromUtf8(pello::build::sourceDir) + u"/resources/fonts"_s)
                 .entryList({u"*.ttf"_s})
                 .isEmpty()) {
            QVERIFY(families.contains(u"Geist"_s));
            QVERIFY(families.contains(u"Geist Mono"_s));
            QVERIFY(families.contains(u"Caveat"_s));
        }
    }
};

// QTEST_MAIN runs the slots in declaration order, which is why fontsRegisterOnce can rely on the
// launches in earlier cases.
QTEST_MAIN(TestDelegate)
#include "tst_delegate.moc"
