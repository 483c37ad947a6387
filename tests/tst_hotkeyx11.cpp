#include "input/PushToTalkSampler.h"
#include "platform/x11/X11KeyState.h"
#include "platform/x11/X11Keys.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace platform;

// The X11 key state and the 60 Hz sampler against the test desktop's X server, keys pressed by xdotool (XTest).
class TestHotkeyX11 : public QObject
{
    Q_OBJECT
private:
    static void xdotool(const QStringList &arguments) { QCOMPARE(QProcess::execute(u"xdotool"_s, arguments), 0); }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display");
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("needs xdotool");
    }

    void cleanup()
    {
        // Keys left down would leak into the other tests sharing this X server.
        xdotool({u"keyup"_s, u"ctrl+alt+Escape+c+shift+super+Control_R+Alt_R"_s});
        xdotool({u"mouseup"_s, u"1"_s});
    }

    // Control is Linux's shortcut key: a key tap, a click or a wheel step while it is held is a shortcut, not
    // a dictation, also when it falls between two samples. xdotool sends press and release at once, and the
    // sampler does not run while it does.
    void otherInputDuringAControlHold_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<bool>("dictates");
        QTest::newRow("Control alone dictates") << QStringList() << true;
        QTest::newRow("key tap") << QStringList{u"key"_s, u"c"_s} << false;
        QTest::newRow("click") << QStringList{u"click"_s, u"1"_s} << false;
        QTest::newRow("wheel step") << QStringList{u"click"_s, u"5"_s} << false;
        QTest::newRow("sideways wheel step") << QStringList{u"click"_s, u"6"_s} << false;
    }

    void otherInputDuringAControlHold()
    {
        QFETCH(QStringList, input);
        QFETCH(bool, dictates);
        PushToTalkSampler sampler(std::make_unique<X11KeyState>());
        bool pressed = false;
        sampler.hotkey().onPress = [&](PushToTalkHotkey::Mode) { pressed = true; };
        xdotool({u"keydown"_s, u"ctrl"_s});
        QTRY_VERIFY(sampler.hotkey().controlSince());
        if (!input.isEmpty())
            xdotool(input);
        QTest::qWait(450); // well past the 0.28 s hold
        QCOMPARE(pressed, dictates);
        xdotool({u"keyup"_s, u"ctrl"_s});
        QTRY_VERIFY(sampler.isResting());
    }

    // The table names keysyms by their X names; a misspelt one would leave its key unread and unpressable.
    void everyKeyHasItsKeysyms()
    {
        for (const Key &key : keyTable) {
            const std::array<x11::Keysym, 2> keysyms = x11::keysymsOf(key.code);
            for (std::size_t i = 0; i < 2; ++i)
                QVERIFY2((keysyms[i] != 0) == (key.keysyms[i] != nullptr), key.keysyms[i] ? key.keysyms[i] : "");
        }
    }

    void factoryPicksX11() { QVERIFY(dynamic_cast<X11KeyState *>(createKeyState().get())); }

    void keysByMacCode()
    {
        X11KeyState keys;
        QVERIFY(keys.isConnected());
        const auto flagsBecome = [&](quint64 flags) {
            keys.refresh();
            return keys.modifierFlags() == flags;
        };

        xdotool({u"keydown"_s, u"ctrl+alt"_s});
        QTRY_VERIFY(flagsBecome(modifier::control | modifier::option));
        QVERIFY(keys.isKeyDown(keycode::control));
        QVERIFY(keys.isKeyDown(keycode::option));
        QVERIFY(!keys.isKeyDown(keycode::rightControl));
        const quint16 gesture[] = {keycode::control, keycode::option};
        QVERIFY(!keys.anyKeyDownExcept(gesture));
        const quint16 controlOnly[] = {keycode::control};
        QVERIFY(keys.anyKeyDownExcept(controlOnly));

        // A letter has no entry in the table and still counts as another key.
        xdotool({u"keydown"_s, u"c"_s});
        QTRY_VERIFY((keys.refresh(), keys.anyKeyDownExcept(gesture)));
        xdotool({u"keyup"_s, u"c+ctrl+alt"_s});
        QTRY_VERIFY(flagsBecome(0));

        xdotool({u"keydown"_s, u"shift+super+Control_R"_s});
        QTRY_VERIFY(flagsBecome(modifier::shift | modifier::command | modifier::control));
        QVERIFY(keys.isKeyDown(keycode::rightControl));
        xdotool({u"keyup"_s, u"shift+super+Control_R"_s});
        QTRY_VERIFY(flagsBecome(0));

        xdotool({u"keydown"_s, u"Escape"_s});
        QTRY_VERIFY((keys.refresh(), keys.isKeyDown(keycode::escape)));
        xdotool({u"keyup"_s, u"Escape"_s});
        QTRY_VERIFY((keys.refresh(), !keys.isKeyDown(keycode::escape)));

        QVERIFY(!keys.anyMouseButtonDown());
        xdotool({u"mousedown"_s, u"1"_s});
        QTRY_VERIFY(keys.anyMouseButtonDown());
        xdotool({u"mouseup"_s, u"1"_s});
        QTRY_VERIFY(!keys.anyMouseButtonDown());
    }

    void samplerSeesPressAndRelease()
    {
        PushToTalkSampler sampler(std::make_unique<X11KeyState>());
        QStringList events;
        PushToTalkHotkey &hotkey = sampler.hotkey();
        hotkey.onControlDown = [&] { events << u"controlDown"_s; };
        hotkey.onPress = [&](PushToTalkHotkey::Mode mode) {
            events << (mode == PushToTalkHotkey::Mode::Pello ? u"press:pello"_s : u"press:dictation"_s);
        };
        hotkey.onRelease = [&](PushToTalkHotkey::Mode mode) {
            events << (mode == PushToTalkHotkey::Mode::Pello ? u"release:pello"_s : u"release:dictation"_s);
        };
        hotkey.onAbort = [&](PushToTalkHotkey::Mode) { events << u"abort"_s; };
        hotkey.onEscape = [&] { events << u"escape"_s; };

        // At rest it waits for a key press instead of asking the X server.
        QTRY_VERIFY(sampler.isResting());

        xdotool({u"keydown"_s, u"ctrl+alt"_s});
        QTRY_COMPARE(events, QStringList({u"controlDown"_s, u"press:pello"_s}));
        xdotool({u"keyup"_s, u"ctrl+alt"_s});
        QTRY_COMPARE(events, QStringList({u"controlDown"_s, u"press:pello"_s, u"release:pello"_s}));

        // Held across a few samples: a tap shorter than one sample can slip between two of them.
        xdotool({u"keydown"_s, u"Escape"_s});
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events.last(), u"escape"_s);
        xdotool({u"keyup"_s, u"Escape"_s});
        QTRY_VERIFY(sampler.isResting());
        QCOMPARE(events.size(), 4);
    }
};

QTEST_MAIN(TestHotkeyX11)
#include "tst_hotkeyx11.moc"
