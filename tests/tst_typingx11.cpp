// Typing into a real text field on the test desktop through XTest: what arrives must be exactly what
// was meant, umlauts, ß, emoji and corrections included, with the keyboard mapping left as it was.
#include "conversation/LiveTyper.h"
#include "conversation/TextInserter.h"
#include "input/PushToTalkSampler.h"
#include "platform/InputDevices.h"
#include "platform/x11/X11KeyState.h"
#include "platform/x11/X11TextInput.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

using namespace Qt::StringLiterals;

class TestTypingX11 : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QObject *m_field = nullptr;
    Display *m_dpy = nullptr; // the "user's" own connection: held keys and the keymap as others see it

    [[nodiscard]] QString fieldText() const { return m_field->property("text").toString(); }

    void clearField()
    {
        m_field->setProperty("text", QString());
        QCOMPARE(fieldText(), QString());
    }

    [[nodiscard]] std::vector<KeySym> keymap() const
    {
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(m_dpy, &min, &max);
        KeySym *syms = XGetKeyboardMapping(m_dpy, KeyCode(min), max - min + 1, &per);
        std::vector<KeySym> map(syms, syms + (max - min + 1) * per);
        XFree(syms);
        return map;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the X server of the test desktop");
        m_dpy = XOpenDisplay(nullptr);
        QVERIFY(m_dpy);
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            Window {
                width: 640; height: 80; visible: true
                TextInput { objectName: "field"; anchors.fill: parent; focus: true; font.pixelSize: 20 }
            })",
                          QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_field = m_window->findChild<QObject *>(u"field"_s);
        QVERIFY(m_field);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // No window manager here: give the window the keyboard focus directly.
        XSetInputFocus(m_dpy, Window(m_window->winId()), RevertToParent, CurrentTime);
        XSync(m_dpy, False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_window.get());
    }

    void cleanupTestCase()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    // A dictation as the agent sends it: growing text, revised words, then the final text.
    void dictationArrivesExactly_data()
    {
        QTest::addColumn<QStringList>("updates");
        QTest::addColumn<bool>("waitBetween"); // false: the field reads all updates in one go
        const QStringList dictation{
            u"Hallo"_s,
            u"Hallo Welt"_s,
            u"Hallo Wald"_s,
            u"Hallo Wald, schöne Grüße"_s,
            u"Hallo Wald, schöne Grüße 👍🏽"_s,
            u"Hallo Walter, schöne Grüße 👍🏽 aus Köln"_s,
            u"Hallo Walter, schöne Grüße 👨‍👩‍👧 aus Köln – Straße ÄÖÜ äöü ß € «»"_s,
            u"Hallo Walter, schöne Grüße 👨‍👩‍👧 aus Köln – Straße ÄÖÜ äöü ß € «» Café"_s,
        };
        QTest::newRow("field keeps up") << dictation << true;
        QTest::newRow("field reads late") << dictation << false;
    }
    void dictationArrivesExactly()
    {
        QFETCH(QStringList, updates);
        QFETCH(bool, waitBetween);
        clearField();
        const std::vector<KeySym> before = keymap();
        {
            platform::X11TextInput input;
            QVERIFY(input.isAvailable());
            LiveTyper typer(input);
            for (const QString &text : updates) {
                typer.show(text);
                if (waitBetween)
                    QTRY_COMPARE(fieldText(), text);
            }
            QTRY_COMPARE(fieldText(), updates.last());
            QVERIFY(input.lentKeycodes() > 0);
            input.restoreKeymap();
            QCOMPARE(input.lentKeycodes(), 0);
        }
        QVERIFY(keymap() == before);
    }

    // A dictation and the agent's typing lend the spare keycodes from one table: two tables would hand the same
    // empty keycode to two characters, and each would empty the other's loans.
    void dictationAndAgentTypingShareTheSpareKeycodes()
    {
        clearField();
        const std::vector<KeySym> before = keymap();
        platform::InputDevices devices = platform::createInputDevices();
        auto *text = dynamic_cast<platform::X11TextInput *>(devices.text.get());
        QVERIFY(text);
        LiveTyper typer(*devices.text);
        typer.show(u"ŋ"_s);
        devices.synthetic->typeText(u"ĸ"_s);
        QTRY_COMPARE(fieldText(), u"ŋĸ"_s);
        QCOMPARE(text->lentKeycodes(), 2);
        text->restoreKeymap();
        QVERIFY(keymap() == before);
    }

    // Dictation runs while the user holds Control: the keys must not turn into shortcuts, and Control is
    // still down afterwards.
    void typesWhileControlHeld()
    {
        clearField();
        const KeyCode control = XKeysymToKeycode(m_dpy, XK_Control_L);
        XTestFakeKeyEvent(m_dpy, control, True, CurrentTime);
        XSync(m_dpy, False);
        platform::X11TextInput input;
        LiveTyper typer(input);
        typer.show(u"avc Grüße"_s);
        typer.show(u"abc Grüße 🙂"_s);
        QTRY_COMPARE(fieldText(), u"abc Grüße 🙂"_s);
        char keys[32] = {};
        XQueryKeymap(m_dpy, keys);
        const bool stillDown = keys[control / 8] & (1 << (control % 8));
        XTestFakeKeyEvent(m_dpy, control, False, CurrentTime);
        XSync(m_dpy, False);
        QVERIFY(stillDown);
    }

    // A dictation typed live while the user holds Control: the typer lets go of Control around each burst
    // of keys, and the push-to-talk sampler must not read that as the user letting go. Five seconds of
    // updates, umlauts outside the layout (so bursts come with keymap changes), and corrections,
    // some of the whole text: long bursts of Backspace that the server takes in several reads.
    void heldControlOutlastsLiveTyping()
    {
        clearField();
        auto lifted = std::make_shared<platform::x11::LiftedKeys>();
        PushToTalkSampler sampler(std::make_unique<platform::X11KeyState>(QString(), lifted));
        QStringList events;
        PushToTalkHotkey &hotkey = sampler.hotkey();
        hotkey.onPress = [&](PushToTalkHotkey::Mode) { events << u"press"_s; };
        hotkey.onRelease = [&](PushToTalkHotkey::Mode) { events << u"release"_s; };
        hotkey.onAbort = [&](PushToTalkHotkey::Mode) { events << u"abort"_s; };
        platform::X11TextInput input(QString(), lifted);
        LiveTyper typer(input);

        const KeyCode control = XKeysymToKeycode(m_dpy, XK_Control_L);
        XTestFakeKeyEvent(m_dpy, control, True, CurrentTime);
        XSync(m_dpy, False);
        const auto releaseControl = qScopeGuard([&] {
            XTestFakeKeyEvent(m_dpy, control, False, CurrentTime);
            XSync(m_dpy, False);
        });
        QTRY_COMPARE(events, QStringList{u"press"_s});
        // Besides the 60 Hz sampler, a reader as fast as the server answers: a gap would show up there.
        std::atomic<bool> watching = true;
        std::atomic<int> upReadings = 0;
        std::thread watcher([&] {
            platform::X11KeyState keys(QString(), lifted);
            while (watching) {
                keys.refresh();
                if (!keys.isKeyDown(platform::keycode::control))
                    ++upReadings;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        const auto stopWatching = qScopeGuard([&] {
            watching = false;
            watcher.join();
        });

        const QString words[] = {u"Grüße"_s, u"schöne"_s, u"Käse"_s, u"über"_s, u"Größe"_s, u"für"_s, u"10 €"_s};
        QStringList said;
        QString text;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; clock.elapsed() < 5000; ++i) {
            said << words[i % std::size(words)];
            if (i % 7 == 6)
                said.last() = u"Straße"_s; // the recognition revises its last word
            if (i % 4 == 3)
                said.first() = said.first() == u"Grüße" ? u"Grüezi"_s : u"Grüße"_s; // and now and then its first
            text = said.join(u' ');
            typer.show(text);
            QTest::qWait(15);
            QCOMPARE(events, QStringList{u"press"_s});
        }
        QTRY_VERIFY_WITH_TIMEOUT(!input.isBusy(), 20000);
        QTest::qWait(100);
        QCOMPARE(events, QStringList{u"press"_s});
        QCOMPARE(upReadings.load(), 0);

        XTestFakeKeyEvent(m_dpy, control, False, CurrentTime);
        XSync(m_dpy, False);
        QTRY_COMPARE(events, (QStringList{u"press"_s, u"release"_s}));
        QTRY_COMPARE(fieldText(), text);
    }

    void pastesAndRestoresClipboard()
    {
        clearField();
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(u"vorher"_s);
        platform::X11TextInput input;
        std::function<void()> restore;
        TextInserter inserter(input, *clipboard,
                              [&](std::chrono::milliseconds, std::function<void()> run) { restore = std::move(run); });
        QCOMPARE(inserter.insert(u"Grüße 👋"_s), TextInserter::Result::pasted);
        QTRY_COMPARE(fieldText(), u"Grüße 👋"_s);
        QVERIFY(restore);
        restore();
        QCOMPARE(clipboard->text(), u"vorher"_s);
    }
};

QTEST_MAIN(TestTypingX11)
#include "tst_typingx11.moc"
