/*
 * Tests PelloSettings against its real QSettings store for organization Tarvo, application Pello,
 * redirected into a temporary home through XDG_CONFIG_HOME. init() clears the store and resets the
 * fake login item before each test. store() and stored() plant and inspect raw values beside the
 * class, so tests can seed invalid data and see what was written. The tests cover defaults,
 * in-memory fallbacks for unusable values, persistence across instances, change and willChange
 * signals, the server-dependent API base, and launch-at-login mirroring the login item.
 */
#include "app/PelloSettings.h"
#include "base/BuildConfig.h"
#include "support/FakeLoginItem.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs against the real per-user QSettings file, in a temporary home.
class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    FakeLoginItem m_login;

    // The native QSettings format on Linux keeps the file as organization/application.conf under
    // XDG_CONFIG_HOME.
    QString settingsFile() const { return m_home.filePath(u"config/Tarvo/Pello.conf"_s); }
    static void store(const QString &key, const QVariant &value)
    {
        // Each call opens its own QSettings. It writes on destruction at the end of the scope, so
        // the value is stored before PelloSettings reads it.
        QSettings raw(u"Tarvo"_s, u"Pello"_s);
        raw.setValue(key, value);
    }
    static QVariant stored(const QString &key) { return QSettings(u"Tarvo"_s, u"Pello"_s).value(key); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // This is set before any QSettings object is made in this process, so every test reads and
        // writes inside the temporary home.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    }

    void init()
    {
        // Clearing the store lets every test start from defaults.
        QSettings(u"Tarvo"_s, u"Pello"_s).clear();
        m_login = FakeLoginItem();
    }

    void freshDefaults()
    {
        PelloSettings settings(&m_login);
        QCOMPARE(settings.voice(), u"Christa"_s);
        QCOMPARE(settings.language(), u"de"_s);
        QCOMPARE(settings.speakingRate(), 1.0);
        QCOMPARE(settings.edgeGlow(), true);
        QCOMPARE(settings.glowIntensity(), 0.8);
        QCOMPARE(settings.cursorStyle(), CursorStyle::Arrow);
        QCOMPARE(settings.cursorColor(), CursorColor::Blue);
        QCOMPARE(settings.cursorSize(), 1.0);
        QCOMPARE(settings.pointerLabels(), true);
        QCOMPARE(settings.notchAnimation(), true);
        QCOMPARE(settings.showTranscript(), true);
        QCOMPARE(settings.whiteboardDark(), false);
        QCOMPARE(settings.reduceMotion(), false);
        QCOMPARE(settings.keepHistory(), true);
        QCOMPARE(settings.playSounds(), true);
        QCOMPARE(settings.onboardingDone(), false);
        QCOMPARE(settings.server(), u"prod"_s);
        QCOMPARE(settings.launchAtLogin(), false);
        QVERIFY(!settings.launchError());
        const QList<VoiceOption> expected = {
            {u"Christa"_s, {}}, {u"Jenny"_s, {}}, {u"Natasha"_s, {}}, {u"Bianca"_s, {}}};
        QCOMPARE(settings.voiceOptions(), expected);
        // Reading never writes back.
        QVERIFY(QSettings(u"Tarvo"_s, u"Pello"_s).allKeys().isEmpty());
    }

    void fallbacks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("storedValue");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("language en") << u"language"_s << QVariant(u"en"_s) << u"language"_s << QVariant(u"en"_s);
        // Values must match exactly: "EN" and the unsupported "fr" both fall back to "de".
        QTest::newRow("language EN") << u"language"_s << QVariant(u"EN"_s) << u"language"_s << QVariant(u"de"_s);
        QTest::newRow("language fr") << u"language"_s << QVariant(u"fr"_s) << u"language"_s << QVariant(u"de"_s);
        QTest::newRow("server dev") << u"server"_s << QVariant(u"dev"_s) << u"server"_s << QVariant(u"dev"_s);
        QTest::newRow("server Dev") << u"server"_s << QVariant(u"Dev"_s) << u"server"_s << QVariant(u"prod"_s);
        // A voice outside the four offered options falls back to Christa.
        QTest::newRow("voice offered by the agent earlier")
            << u"voice"_s << QVariant(u"Marlene"_s) << u"voice"_s << QVariant(u"Christa"_s);
        QTest::newRow("voice Bianca") << u"voice"_s << QVariant(u"Bianca"_s) << u"voice"_s << QVariant(u"Bianca"_s);
        QTest::newRow("colour not in the table")
            << u"cursorColor"_s << QVariant(u"purple"_s) << u"cursorColor"_s << QVariant(u"blue"_s);
        QTest::newRow("colour mint") << u"cursorColor"_s << QVariant(u"mint"_s) << u"cursorColor"_s
                                     << QVariant(u"mint"_s);
        QTest::newRow("style unknown") << u"cursorStyle"_s << QVariant(u"triangle"_s) << u"cursorStyle"_s
                                       << QVariant(u"arrow"_s);
        QTest::newRow("style ring") << u"cursorStyle"_s << QVariant(u"ring"_s) << u"cursorStyle"_s
                                    << QVariant(u"ring"_s);
        QTest::newRow("rate not a number")
            << u"speakingRate"_s << QVariant(u"schnell"_s) << u"speakingRate"_s << QVariant(1.0);
        QTest::newRow("rate stored") << u"speakingRate"_s << QVariant(1.25) << u"speakingRate"_s << QVariant(1.25);
        QTest::newRow("bool not a bool") << u"edgeGlow"_s << QVariant(u"vielleicht"_s) << u"edgeGlow"_s
                                         << QVariant(true);
        QTest::newRow("bool stored false") << u"edgeGlow"_s << QVariant(false) << u"edgeGlow"_s << QVariant(false);
        QTest::newRow("list where a string belongs")
            << u"voice"_s << QVariant(QStringList{u"a"_s, u"b"_s}) << u"voice"_s << QVariant(u"Christa"_s);
    }

    void fallbacks()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, storedValue);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        store(key, storedValue);
        PelloSettings settings(&m_login);
        // The property is fetched by name through the meta-object. Both sides go through toString,
        // so enums, doubles and strings compare in text form.
        QCOMPARE(settings.property(field.toLatin1()).toString(), expected.toString());
        // The fallback lives in memory only.
        QCOMPARE(stored(key).toString(), storedValue.toString());
    }

    void persistsAcrossRestart()
    {
        {
            PelloSettings settings(&m_login);
            settings.setVoice(u"Jenny"_s);
            settings.setLanguage(u"en"_s);
            settings.setSpeakingRate(1.5);
            settings.setGlowIntensity(0.35);
            settings.setCursorStyle(CursorStyle::Dot);
            settings.setCursorColor(CursorColor::Coral);
            settings.setReduceMotion(true);
            settings.setOnboardingDone(true);
            settings.setServer(u"dev"_s);
        }
        QVERIFY(QFile::exists(settingsFile()));
        PelloSettings reopened(&m_login);
        QCOMPARE(reopened.voice(), u"Jenny"_s);
        QCOMPARE(reopened.language(), u"en"_s);
        QCOMPARE(reopened.speakingRate(), 1.5);
        QCOMPARE(reopened.glowIntensity(), 0.35);
        QCOMPARE(reopened.cursorStyle(), CursorStyle::Dot);
        QCOMPARE(reopened.cursorColor(), CursorColor::Coral);
        QCOMPARE(reopened.reduceMotion(), true);
        QCOMPARE(reopened.onboardingDone(), true);
        QCOMPARE(reopened.server(), u"dev"_s);
        // The colour is stored by its lowercase name.
        QCOMPARE(stored(u"cursorColor"_s).toString(), u"coral"_s);
    }

    // Writing the in-memory fallback again replaces the stale stored value.
    void rewriteReplacesStaleValue()
    {
        // The stored "Marlene" reads as Christa, so setting Christa is no change and emits
        // nothing, yet it overwrites the stored value.
        store(u"voice"_s, u"Marlene"_s);
        PelloSettings settings(&m_login);
        QSignalSpy changed(&settings, &PelloSettings::voiceChanged);
        settings.setVoice(u"Christa"_s);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(u"voice"_s).toString(), u"Christa"_s);
    }

    void keepHistoryCallbackAfterStore()
    {
        PelloSettings settings(&m_login);
        QList<bool> calls;
        QVariant storedAtCall;
        // The callback records the stored value at the moment it runs, which must already be
        // false.
        settings.onKeepHistoryChange = [&](bool on) {
            calls.append(on);
            storedAtCall = stored(u"keepHistory"_s);
        };
        settings.setKeepHistory(false);
        QCOMPARE(calls, QList<bool>{false});
        QCOMPARE(storedAtCall.toBool(), false);
        QCOMPARE(settings.keepHistory(), false);
    }

    void apiBaseFollowsServer()
    {
        PelloSettings settings(&m_login);
        QCOMPARE(settings.apiBase(), QUrl(QString::fromLatin1(pello::build::apiProd)));
        QSignalSpy changed(&settings, &PelloSettings::serverChanged);
        // Switching to dev and back to prod emits serverChanged twice, and apiBase follows each
        // switch.
        settings.setServer(u"dev"_s);
        QCOMPARE(settings.apiBase(), QUrl(QString::fromLatin1(pello::build::apiDev)));
        QCOMPARE(settings.apiBase().scheme(), u"https"_s);
        QVERIFY(settings.apiBase().path().isEmpty());
        settings.setServer(u"prod"_s);
        QCOMPARE(settings.apiBase(), QUrl(QString::fromLatin1(pello::build::apiProd)));
        QCOMPARE(changed.count(), 2);
    }

    void launchAtLogin()
    {
        // With registration failing, the switch stays off and carries the error text. A later
        // success clears the error.
        m_login.failRegistration = true;
        PelloSettings settings(&m_login);
        settings.setLaunchAtLogin(true);
        QCOMPARE(settings.launchAtLogin(), false);
        QCOMPARE(settings.launchError(), std::optional(u"Geht erst mit der signierten App."_s));

        m_login.failRegistration = false;
        settings.setLaunchAtLogin(true);
        QCOMPARE(settings.launchAtLogin(), true);
        QVERIFY(!settings.launchError());

        settings.setLaunchAtLogin(false);
        QCOMPARE(settings.launchAtLogin(), false);

        // The switch mirrors the system, not the request.
        m_login.enabled = true;
        PelloSettings fresh(&m_login);
        QCOMPARE(fresh.launchAtLogin(), true);
    }

    void willChangePrecedesEveryChange()
    {
        PelloSettings settings(&m_login);
        QSignalSpy will(&settings, &PelloSettings::willChange);
        bool oldValueVisible = false;
        // The handler runs before the change, so it still sees playSounds as true.
        connect(&settings, &PelloSettings::willChange, this, [&] { oldValueVisible = settings.playSounds(); });
        settings.setPlaySounds(false);
        QVERIFY(oldValueVisible);
        // Repeating the same value and passing an unknown colour name each emit no willChange.
        // Only the first sound change and mint count, for 2, and the colour stays Mint.
        settings.setPlaySounds(false);
        settings.setCursorColorName(u"mint"_s);
        settings.setCursorColorName(u"nonsense"_s);
        QCOMPARE(will.count(), 2);
        QCOMPARE(settings.cursorColor(), CursorColor::Mint);
    }

    void cursorColours()
    {
        QCOMPARE(CursorColors::color(CursorColor::Blue), QColor(0, 104, 255));
        QCOMPARE(CursorColors::color(CursorColor::Ink), QColor(27, 27, 34));
        QCOMPARE(CursorColors::color(CursorColor::Coral), QColor(255, 106, 77));
        QCOMPARE(CursorColors::color(CursorColor::Mint), QColor(25, 195, 154));
        QCOMPARE(Permissions::privacyAnchor(Permission::Screen), u"Privacy_ScreenCapture"_s);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
