/*
 * Drives PushToTalkHotkey and PushToTalkSampler with a scripted fake key state instead of a real
 * keyboard. FakeKeys holds the key codes and mouse flag a test sets from strings such as
 * "ctrl+opt+a". It derives the modifier flags from those codes, counts pointer queries and keeps
 * the wake callback the sampler registers. The data-driven transitions test steps synthetic time
 * in 10 ms ticks, feeds each frame's keys to tick(), records every callback as "ms=event" and
 * compares the joined list with the expected one. The other tests check how often the pointer is
 * queried, when the sampler rests and wakes, and that cleared callbacks are skipped.
 */
#include "input/PushToTalkHotkey.h"
#include "input/PushToTalkSampler.h"
#include "platform/KeyState.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Mode = PushToTalkHotkey::Mode;

namespace {

// Keys and buttons as a test sets them; the flags follow from the keys as on a real keyboard.
class FakeKeys : public platform::KeyState
{
public:
    // Codes currently held; set() replaces the whole set, so each frame states the full keyboard
    // rather than a change.
    QSet<quint16> down;
    // Stands for any mouse button; set() turns it on only for the "click" token.
    bool mouse = false;
    // Incremented on every anyMouseButtonDown() call, so a test can tell how many pointer round
    // trips the detector would have made.
    int pointerQueries = 0;

    // Nothing to reload: the state lives in `down` and `mouse`, which the test writes directly.
    void refresh() override {}
    [[nodiscard]] quint64 modifierFlags() const override
    {
        using namespace platform;
        quint64 flags = 0;
        // Either the left or the right code raises the shared flag. For example, down =
        // {rightControl} gives modifier::control, just as {control} does.
        const auto either = [&](quint16 a, quint16 b, quint64 flag) {
            if (down.contains(a) || down.contains(b))
                flags |= flag;
        };
        either(keycode::control, keycode::rightControl, modifier::control);
        either(keycode::option, keycode::rightOption, modifier::option);
        either(keycode::shift, keycode::rightShift, modifier::shift);
        either(keycode::command, keycode::rightCommand, modifier::command);
        return flags;
    }
    [[nodiscard]] bool isKeyDown(quint16 code) const override { return down.contains(code); }
    // True as soon as one held code is missing from `codes`; with nothing held it is false
    // whatever the list holds.
    [[nodiscard]] bool anyKeyDownExcept(std::span<const quint16> codes) const override
    {
        for (const quint16 code : down) {
            if (std::find(codes.begin(), codes.end(), code) == codes.end())
                return true;
        }
        return false;
    }
    // Not const, unlike the key queries, because each call is counted.
    [[nodiscard]] bool anyMouseButtonDown() override
    {
        ++pointerQueries;
        return mouse;
    }
    // Keeps the callback in `wake` so a test can fire it by hand in place of a real key press, and
    // reports success.
    bool watchKeyPresses(std::function<void()> callback) override
    {
        wake = std::move(callback);
        return true;
    }
    std::function<void()> wake;

    // "ctrl+opt+a", "rctrl+click", "" (nothing down).
    void set(QStringView keys)
    {
        // Built once and shared by every call; "click" is absent because it sets `mouse` rather
        // than a key.
        static const QHash<QString, quint16> codes = {
            {u"ctrl"_s, platform::keycode::control},
            {u"rctrl"_s, platform::keycode::rightControl},
            {u"opt"_s, platform::keycode::option},
            {u"ropt"_s, platform::keycode::rightOption},
            {u"cmd"_s, platform::keycode::command},
            {u"shift"_s, platform::keycode::shift},
            {u"esc"_s, platform::keycode::escape},
            {u"caps"_s, platform::keycode::capsLock},
            {u"a"_s, 0},
            {u"c"_s, 8},
        };
        // Both key and mouse state are reset first, so an empty string means nothing is held.
        down.clear();
        mouse = false;
        // Empty parts are skipped, so "" or "ctrl+" adds nothing for the missing name. A name not
        // in the table is stored as 0xffff instead of being dropped, so it still counts for
        // anyKeyDownExcept.
        for (const QStringView key : keys.split(u'+', Qt::SkipEmptyParts)) {
            if (key == u"click")
                mouse = true;
            else
                down.insert(codes.value(key.toString(), 0xffff));
        }
    }
};

} // namespace

// The detector's transitions, sampled every 10 ms of synthetic time.
class TestHotkey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a key script with the callbacks it must produce; the times below follow from
    // the 10 ms tick grid.
    void transitions_data()
    {
        // script: "ms:keys" frames, each holding until the next; the last frame's time ends the run.
        // expected: "ms=event" in order.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        // Held until 270 ms: the early signal fires at 60, but the press threshold lies beyond the
        // last tick, so no press follows.
        QTest::newRow("Control 0.27 s does nothing") << u"0:ctrl 270:"_s << u"60=controlDown"_s;
        // Control is held through 280 ms, so the press lands on the 280 tick and the release on
        // the 290 tick, when the keys go up.
        QTest::newRow("Control 0.28 s dictates")
            << u"0:ctrl 290:"_s << u"60=controlDown 280=press:dictation 290=release:dictation"_s;
        QTest::newRow("Control+Option 0.1 s talks")
            << u"0:ctrl+opt 150:"_s << u"60=controlDown 100=press:pello 150=release:pello"_s;
        QTest::newRow("right-hand keys") << u"0:rctrl+ropt 150:"_s
                                         << u"60=controlDown 100=press:pello 150=release:pello"_s;
        // Option joins at 200, and the press comes at 300, 100 ms later, not at 100; the hold is
        // timed from the new combination.
        QTest::newRow("Option late restarts the timing")
            << u"0:ctrl 200:ctrl+opt 400:"_s << u"60=controlDown 300=press:pello 400=release:pello"_s;
        // Option goes up at 50, so the dictation press comes at 330 = 50 + 280.
        QTest::newRow("Option let go restarts the timing")
            << u"0:ctrl+opt 50:ctrl 340:"_s << u"60=controlDown 330=press:dictation 340=release:dictation"_s;
        // After the Control+C frames, everything goes up at 500. A fresh Control at 510 then gives
        // controlDown at 570 (510 + 60) and dictation at 790 (510 + 280).
        QTest::newRow("Control+C blocks until Control is up")
            << u"0:ctrl 50:ctrl+c 100:ctrl 500: 510:ctrl 800:"_s
            << u"100=controlDown 570=controlDown 790=press:dictation 800=release:dictation"_s;
        // The click in the first frame blocks this hold, so Control+Option held from 100 to 300
        // never presses.
        QTest::newRow("Control-click never starts") << u"0:ctrl+opt+click 100:ctrl+opt 300:"_s << u"100=controlDown"_s;
        QTest::newRow("letter aborts a talk press")
            << u"0:ctrl+opt 150:ctrl+opt+a 200:ctrl+opt 400:"_s << u"60=controlDown 100=press:pello 150=abort:pello"_s;
        QTest::newRow("click aborts a talk press") << u"0:ctrl+opt 150:ctrl+opt+click 200:ctrl+opt 400:"_s
                                                   << u"60=controlDown 100=press:pello 150=abort:pello"_s;
        // After the abort, Control stays blocked until both keys are up at 600. The new hold at
        // 610 gives controlDown at 670 and the press at 710.
        QTest::newRow("blocked after abort until both are up")
            << u"0:ctrl+opt 150:ctrl+opt+a 160:ctrl 600: 610:ctrl+opt 800:"_s
            << u"60=controlDown 100=press:pello 150=abort:pello 670=controlDown 710=press:pello 800=release:pello"_s;
        QTest::newRow("dictation ignores letters, clicks and Option")
            << u"0:ctrl 300:ctrl+a+click 350:ctrl+opt 400:ctrl 500:"_s
            << u"60=controlDown 280=press:dictation 500=release:dictation"_s;
        // Releasing Option at 200 ends talk normally, yet Control held until 600 does not dictate.
        // A fresh Control at 610 dictates at 890 (610 + 280).
        QTest::newRow("Option up ends a talk press; Control alone stays blocked")
            << u"0:ctrl+opt 200:ctrl 600: 610:ctrl 900:"_s
            << u"60=controlDown 100=press:pello 200=release:pello 670=controlDown 890=press:dictation "
               u"900=release:dictation"_s;
        // Not a single callback across 1000 ms, not even controlDown, while Command or Shift is
        // held with Control.
        QTest::newRow("Command or Shift exclude") << u"0:ctrl+cmd 400:ctrl+shift 800:ctrl+opt+shift 1000:"_s << u""_s;
        // Shift is held from 50 to 70; timing restarts at 70, giving controlDown at 130 (70 + 60)
        // and the press at 170 (70 + 100).
        QTest::newRow("Shift during timing restarts the hold")
            << u"0:ctrl+opt 50:ctrl+opt+shift 70:ctrl+opt 250:"_s
            << u"130=controlDown 170=press:pello 250=release:pello"_s;
        QTest::newRow("Caps Lock is no other input")
            << u"0:ctrl+opt+caps 150:"_s << u"60=controlDown 100=press:pello 150=release:pello"_s;
        QTest::newRow("Option alone does nothing") << u"0:opt 500:"_s << u""_s;
        // Two separate Control holds each give one early signal: 60 and 200 + 60 = 260.
        QTest::newRow("early signal once per hold")
            << u"0:ctrl 100: 200:ctrl 300:"_s << u"60=controlDown 260=controlDown"_s;
        // Escape is reported on the tick where it goes down, not on every tick it stays held.
        QTest::newRow("Escape once per key-down") << u"0:esc 300: 400:esc 410:"_s << u"0=escape 400=escape"_s;
        // Escape pressed during the talk press at 150 adds nothing; only the fresh Escape at 350,
        // after all keys were up at 300, is reported.
        QTest::newRow("Escape during a press is not reported")
            << u"0:ctrl+opt 150:ctrl+opt+esc 250:esc 300: 350:esc 360:"_s
            << u"60=controlDown 100=press:pello 250=release:pello 350=escape"_s;
    }

    // Replays one row's script against a fresh detector and fake keyboard.
    void transitions()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);

        PushToTalkHotkey hotkey;
        QStringList events;
        std::chrono::milliseconds now{};
        // `now` is captured by reference, so each event is stamped with the tick that fired it.
        const auto record = [&](const QString &event) { events << u"%1=%2"_s.arg(now.count()).arg(event); };
        const auto modeName = [](Mode mode) { return mode == Mode::Pello ? u"pello"_s : u"dictation"_s; };
        hotkey.onPress = [&](Mode mode) { record(u"press:"_s + modeName(mode)); };
        hotkey.onRelease = [&](Mode mode) { record(u"release:"_s + modeName(mode)); };
        hotkey.onAbort = [&](Mode mode) { record(u"abort:"_s + modeName(mode)); };
        hotkey.onEscape = [&] { record(u"escape"_s); };
        hotkey.onControlDown = [&] { record(u"controlDown"_s); };

        QList<std::pair<std::chrono::milliseconds, QString>> frames;
        // Frames are split on single spaces. "150:ctrl+opt+a" gives 150 ms and "ctrl+opt+a";
        // "270:" gives 270 ms and an empty key string, meaning all keys up.
        for (const QString &frame : script.split(u' ')) {
            const qsizetype colon = frame.indexOf(u':');
            frames.append({std::chrono::milliseconds(frame.left(colon).toInt()), frame.mid(colon + 1)});
        }

        FakeKeys keys;
        qsizetype frame = 0;
        // A default time point as the origin, so the detector sees times 0, 10, 20 ms and so on
        // after it.
        const PushToTalkHotkey::TimePoint start{};
        // Inclusive of the last frame's time, so that frame gets exactly one tick. In "0:ctrl
        // 290:", the all-up frame is ticked only at 290.
        for (; now <= frames.last().first; now += 10ms) {
            // Moves to the latest frame whose start time has been reached; several frames between
            // two ticks are skipped past.
            while (frame + 1 < frames.size() && frames[frame + 1].first <= now)
                ++frame;
            keys.set(frames[frame].second);
            hotkey.tick(start + now, keys);
        }
        // Events are compared as one space-joined string, so the order matters as well as the
        // times.
        QCOMPARE(events.join(u' '), expected);
    }

    // The pointer query is a round trip to the X server: only where the other-input test decides anything.
    void pointerQueriedOnlyWhenNeeded()
    {
        PushToTalkHotkey hotkey;
        FakeKeys keys;
        PushToTalkHotkey::TimePoint now{};
        // Ten idle ticks leave `now` at 100 ms for the next step.
        for (int i = 0; i < 10; ++i, now += 10ms)
            hotkey.tick(now, keys);
        keys.set(u"esc");
        // Escape alone, after all-up ticks, must be decided without asking about the pointer.
        hotkey.tick(now, keys);
        QCOMPARE(keys.pointerQueries, 0);

        keys.set(u"ctrl+opt");
        // Twenty ticks of Control+Option from 100 to 290 ms reach the talk press at 200.
        for (int i = 0; i < 20; ++i, now += 10ms)
            hotkey.tick(now, keys);
        QCOMPARE(hotkey.active(), Mode::Pello);
        // One per sample at most, although the early signal and the press both asked on some samples.
        QCOMPARE(keys.pointerQueries, 20);

        // A letter answers the question before the pointer is asked.
        keys.set(u"ctrl+opt+a");
        // With a letter held, the other-input check is settled by the keys, so the count stays at
        // 20.
        hotkey.tick(now, keys);
        QCOMPARE(keys.pointerQueries, 20);
        // The letter aborts the active press and leaves the detector blocked until the keys are
        // released.
        QVERIFY(!hotkey.active());
        QVERIFY(hotkey.isBlocked());
    }

    // The sampler pauses only where a sample with every key up would change nothing, and a press wakes it.
    void samplerRestsWhileNothingIsHeld()
    {
        // The sampler takes ownership of the fake, so a reference is kept first to drive it
        // afterwards.
        auto owned = std::make_unique<FakeKeys>();
        FakeKeys &keys = *owned;
        PushToTalkSampler sampler(std::move(owned));
        // The sampler registers its wake callback as soon as it is built.
        QVERIFY(keys.wake);
        QVERIFY(!sampler.isResting());
        // One sample with nothing held is enough for it to rest.
        sampler.sample();
        QVERIFY(sampler.isResting());

        keys.set(u"ctrl+opt");
        // Firing the callback stands for a key press; controlSince() is set without a sample()
        // call, so the wake samples at once.
        keys.wake();
        QVERIFY(!sampler.isResting());
        QVERIFY(sampler.hotkey().controlSince());

        // Let go between two samples: the hold's end is seen first, then the block clears.
        keys.set(u"a");
        // "a" alone: Control and Option are gone, but the sampler keeps running for one more
        // sample.
        sampler.sample();
        QVERIFY(!sampler.isResting());
        keys.set(u"");
        sampler.sample();
        QVERIFY(sampler.isResting());

        // A blocked detector keeps sampling until it has seen Control and Option up.
        keys.set(u"ctrl+c");
        keys.wake();
        QVERIFY(sampler.hotkey().isBlocked());
        keys.set(u"");
        sampler.sample();
        QVERIFY(sampler.isResting());
        QVERIFY(sampler.hotkey().isAtRest());

        // Escape is remembered as down until a sample sees it up, so a held Escape reports once.
        keys.set(u"esc");
        int escapes = 0;
        // Installed before the wake, so the Escape reported by that sample is counted.
        sampler.hotkey().onEscape = [&] { ++escapes; };
        keys.wake();
        keys.set(u"");
        sampler.sample();
        QVERIFY(sampler.isResting());
        // A second wake after the all-up sample reports nothing new, because Escape was already
        // seen as up.
        keys.wake();
        QCOMPARE(escapes, 1);
    }

    // Callbacks cleared by their owner are skipped, not called.
    void emptyCallbacks()
    {
        PushToTalkHotkey hotkey;
        // Each assignment empties the std::function; calling an empty one would throw
        // std::bad_function_call, so this test passes only if tick() skips them.
        hotkey.onPress = nullptr;
        hotkey.onRelease = nullptr;
        hotkey.onEscape = nullptr;
        hotkey.onControlDown = nullptr;
        FakeKeys keys;
        keys.set(u"ctrl+opt+esc");
        PushToTalkHotkey::TimePoint now{};
        // Enough ticks to reach the talk press with Escape held, then a release tick.
        for (int i = 0; i < 20; ++i, now += 10ms)
            hotkey.tick(now, keys);
        keys.set(u"");
        hotkey.tick(now, keys);
        QVERIFY(!hotkey.active());
    }
};

// No GUI application object; the fake keyboard needs no display.
QTEST_GUILESS_MAIN(TestHotkey)
#include "tst_hotkey.moc"
