#include "X11TextInput.h"

#include "base/Logging.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macros collide with ordinary C++ names.
#undef Status

namespace platform {

namespace {

// Keysyms 0x01000000 + code point name every Unicode character (the X keysym encoding rule).
constexpr KeySym unicodeKeysymBase = 0x01000000;
constexpr int settleLimitMs = 200;
// A keycode lent to one character is lent to another only this long after its last press, so that
// the receiving application has read the earlier key event by then.
constexpr qint64 reuseAfterMs = 100;
// Marks a layout key that types its symbol with Shift (the second column of the keymap).
constexpr int shifted = 0x100;

// The keysym that types `cp`; NoSymbol for control characters without a key of their own.
KeySym keysymFor(char32_t cp)
{
    if (cp == U'\n')
        return XK_Return;
    if (cp == U'\t')
        return XK_Tab;
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp > 0x10ffff)
        return NoSymbol;
    if (cp < 0x100)
        return KeySym(cp); // Latin-1 keysyms equal their code points
    return unicodeKeysymBase + cp;
}

std::vector<KeySym> keysymsOf(const QString &text)
{
    std::vector<KeySym> syms;
    const QList<uint> points = text.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i] == U'\r' && i + 1 < points.size() && points[i + 1] == U'\n')
            continue; // one line break, not two
        const char32_t cp = points[i] == U'\r' ? U'\n' : char32_t(points[i]);
        if (const KeySym sym = keysymFor(cp); sym != NoSymbol)
            syms.push_back(sym);
    }
    return syms;
}

// Waits up to the given time unless the keys were cancelled meanwhile; false once they are.
using Pause = std::function<bool(std::chrono::milliseconds)>;

} // namespace

struct X11TextInput::Connection
{
    struct Lent
    {
        KeySym sym = NoSymbol;
        quint64 lastUse = 0;
        qint64 pressedAtMs = 0;
    };

    Display *dpy = nullptr;
    bool xtest = false;
    bool xkb = false;
    std::shared_ptr<x11::LiftedKeys> lifted;
    int minKeycode = 0;
    int maxKeycode = 0;
    int perKeycode = 0;
    std::vector<KeySym> map;
    // Symbol → lowest keycode typing it unshifted, else with Shift (| shifted); lent keycodes left out.
    QHash<KeySym, int> layoutKeys;
    std::map<int, Lent> lent;
    quint64 useClock = 0;
    QElapsedTimer clock;

    ~Connection()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    [[nodiscard]] KeySym symAt(int keycode, int column) const
    {
        return map[std::size_t((keycode - minKeycode) * perKeycode + column)];
    }

    [[nodiscard]] bool isEmpty(int keycode) const
    {
        for (int column = 0; column < perKeycode; ++column)
            if (symAt(keycode, column) != NoSymbol)
                return false;
        return true;
    }

    void refreshMap()
    {
        int per = 0;
        KeySym *syms = XGetKeyboardMapping(dpy, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &per);
        if (!syms) {
            map.clear();
            perKeycode = 0;
            return;
        }
        perKeycode = per;
        map.assign(syms, syms + std::size_t((maxKeycode - minKeycode + 1) * per));
        XFree(syms);
        // Someone else remapped a lent keycode (a layout switch): it is no longer ours to empty.
        for (auto it = lent.begin(); it != lent.end();)
            it = perKeycode > 0 && symAt(it->first, 0) == it->second.sym ? std::next(it) : lent.erase(it);
        layoutKeys.clear();
        for (int column : {1, 0}) {
            if (column >= perKeycode)
                continue;
            for (int keycode = maxKeycode; keycode >= minKeycode; --keycode)
                if (!lent.contains(keycode) && symAt(keycode, column) != NoSymbol)
                    layoutKeys.insert(symAt(keycode, column), column == 1 ? keycode | shifted : keycode);
        }
        // Shifted keys need a Shift key to hold.
        if (!layoutKeys.contains(XK_Shift_L) || (layoutKeys.value(XK_Shift_L) & shifted))
            layoutKeys.removeIf([](auto it) { return it.value() & shifted; });
    }

    // A spare keycode for a new character: a never-used empty one, else the one lent longest ago that
    // this batch does not use. 0 when none is left.
    int spareKeycode(quint64 batchStart) const
    {
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode)
            if (!lent.contains(keycode) && isEmpty(keycode))
                return keycode;
        int oldest = 0;
        quint64 oldestUse = batchStart;
        for (const auto &[keycode, entry] : lent) {
            if (entry.lastUse < oldestUse) {
                oldest = keycode;
                oldestUse = entry.lastUse;
            }
        }
        return oldest;
    }

    // Keycodes for the leading symbols, lending spare keycodes where the layout has no key that types
    // the symbol without modifiers. Stops early when the spare keycodes run out; returns how many
    // symbols got a keycode (their keycodes appended to `codes`), and the new loans in `changes`.
    // `reusedPressAtMs` is raised to the last press of any keycode lent anew.
    std::size_t assign(const std::vector<KeySym> &syms, std::size_t from, bool layoutUsable, std::vector<int> &codes,
                       std::map<int, KeySym> &changes, qint64 &reusedPressAtMs)
    {
        const quint64 batchStart = ++useClock;
        std::size_t i = from;
        for (; i < syms.size(); ++i) {
            const KeySym sym = syms[i];
            int keycode = 0;
            for (const auto &[code, entry] : lent) {
                if (entry.sym == sym) {
                    keycode = code;
                    break;
                }
            }
            if (!keycode && layoutUsable)
                keycode = layoutKeys.value(sym, 0);
            if (!keycode) {
                keycode = spareKeycode(batchStart);
                if (!keycode)
                    break;
                if (auto previous = lent.find(keycode); previous != lent.end())
                    reusedPressAtMs = std::max(reusedPressAtMs, previous->second.pressedAtMs);
                changes[keycode] = sym;
                lent[keycode] = Lent{sym, 0};
            }
            if (auto it = lent.find(keycode); it != lent.end()) {
                it->second.lastUse = useClock;
                it->second.pressedAtMs = clock.elapsed();
            }
            codes.push_back(keycode);
        }
        return i - from;
    }

    // Writes the keycodes (each run of consecutive keycodes in one request) and waits until the server
    // reports the new symbols, so no key is pressed before its symbol is in place.
    // All changes in one XKB request over the range they span, the keys between them sent back as they
    // are: every application recompiles its keymap on each mapping notification, and the spare keycodes
    // lie scattered, so one core request per run of keycodes would cost a dozen recompilations a batch.
    bool writeWithXkb(const std::map<int, KeySym> &changes)
    {
        if (!xkb)
            return false;
        XkbDescPtr desc = XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!desc || !desc->map)
            return false;
        bool ok = true;
        for (const auto &[keycode, sym] : changes) {
            XkbSymMapPtr entry = &desc->map->key_sym_map[keycode];
            const int count = sym == NoSymbol ? 0 : 1;
            KeySym *syms = XkbResizeKeySyms(desc, keycode, count);
            if (count > 0 && !syms) {
                ok = false;
                break;
            }
            entry->kt_index[0] = XkbOneLevelIndex;
            entry->group_info = XkbSetNumGroups(0, count);
            entry->width = quint8(count);
            if (count > 0)
                syms[0] = sym;
        }
        if (ok) {
            XkbMapChangesRec range{};
            range.changed = XkbKeySymsMask;
            range.first_key_sym = KeyCode(changes.begin()->first);
            range.num_key_syms = quint8(changes.rbegin()->first - changes.begin()->first + 1);
            ok = XkbChangeMap(dpy, desc, &range);
        }
        XkbFreeKeyboard(desc, 0, True);
        return ok;
    }

    void writeKeycodes(const std::map<int, KeySym> &changes, const Pause &pause = {})
    {
        if (changes.empty() || perKeycode <= 0)
            return;
        const bool xkbWritten = writeWithXkb(changes);
        if (xkbWritten) {
            for (const auto &[keycode, sym] : changes)
                for (int column = 0; column < perKeycode; ++column)
                    map[std::size_t((keycode - minKeycode) * perKeycode + column)] = column == 0 ? sym : NoSymbol;
        }
        for (auto it = changes.begin(); !xkbWritten && it != changes.end();) {
            const int first = it->first;
            std::vector<KeySym> syms;
            int next = first;
            for (; it != changes.end() && it->first == next; ++it, ++next)
                syms.insert(syms.end(), std::size_t(perKeycode), it->second);
            XChangeKeyboardMapping(dpy, first, perKeycode, syms.data(), next - first);
            for (int keycode = first; keycode < next; ++keycode)
                for (int column = 0; column < perKeycode; ++column)
                    map[std::size_t((keycode - minKeycode) * perKeycode + column)] = changes.at(keycode);
        }
        XSync(dpy, False);
        const int low = changes.begin()->first;
        const int high = changes.rbegin()->first;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            int per = 0;
            KeySym *now = XGetKeyboardMapping(dpy, KeyCode(low), high - low + 1, &per);
            bool settled = now != nullptr;
            for (auto [keycode, sym] : changes)
                settled = settled && now[(keycode - low) * per] == sym;
            if (now)
                XFree(now);
            if (settled)
                return;
            if (waited.elapsed() > settleLimitMs) {
                qCWarning(lcPlatform) << "keyboard mapping did not settle; typing anyway";
                return;
            }
            if (pause) {
                if (!pause(std::chrono::milliseconds(1)))
                    return;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
    }

    void emptyLentKeycodes()
    {
        if (lent.empty() || perKeycode <= 0) {
            lent.clear();
            return;
        }
        std::map<int, KeySym> empty;
        for (const auto &[keycode, entry] : lent)
            empty[keycode] = NoSymbol;
        lent.clear();
        writeKeycodes(empty);
        XSync(dpy, True); // also drops the MappingNotify events nobody here reads
    }

    // Modifier keys down right now (Caps Lock's lock is handled on its own).
    std::vector<int> heldModifierKeys()
    {
        std::vector<int> held;
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        XModifierKeymap *modifiers = XGetModifierMapping(dpy);
        if (!modifiers)
            return held;
        for (int row = 0; row < 8; ++row) {
            if (row == LockMapIndex)
                continue;
            for (int k = 0; k < modifiers->max_keypermod; ++k) {
                const int keycode = modifiers->modifiermap[row * modifiers->max_keypermod + k];
                if (keycode && (keys[keycode / 8] & (1 << (keycode % 8)))
                    && std::find(held.begin(), held.end(), keycode) == held.end())
                    held.push_back(keycode);
            }
        }
        XFreeModifiermap(modifiers);
        return held;
    }

    // Taps each key in turn with `chord` held, the user's modifiers and Caps Lock lifted meanwhile. The
    // lifting and the restoring travel in one burst with the keys; another client may still query the
    // keyboard in between, so the lifted keys are on record as held for as long as they are up.
    void tap(const std::vector<int> &keys, const std::vector<int> &chord, const std::vector<int> &held,
             unsigned lockedModifiers)
    {
        const bool capsLocked = lockedModifiers & LockMask;
        if (lifted && !held.empty())
            lifted->lift(held);
        for (int keycode : held)
            XTestFakeKeyEvent(dpy, unsigned(keycode), False, CurrentTime);
        if (capsLocked)
            XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);
        for (int keycode : chord)
            XTestFakeKeyEvent(dpy, unsigned(keycode), True, CurrentTime);
        const int shiftKey = layoutKeys.value(XK_Shift_L, 0);
        for (int key : keys) {
            const unsigned keycode = unsigned(key & ~shifted);
            if (key & shifted)
                XTestFakeKeyEvent(dpy, unsigned(shiftKey), True, CurrentTime);
            XTestFakeKeyEvent(dpy, keycode, True, CurrentTime);
            XTestFakeKeyEvent(dpy, keycode, False, CurrentTime);
            if (key & shifted)
                XTestFakeKeyEvent(dpy, unsigned(shiftKey), False, CurrentTime);
        }
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            XTestFakeKeyEvent(dpy, unsigned(*it), False, CurrentTime);
        if (capsLocked)
            XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask);
        for (int keycode : held)
            XTestFakeKeyEvent(dpy, unsigned(keycode), True, CurrentTime);
        XSync(dpy, True);
        if (lifted && !held.empty())
            lifted->pressedBack();
    }

    struct Keyboard
    {
        bool layoutUsable = true; // the first group is active, so unshifted layout keys type their symbol
        unsigned lockedModifiers = 0;
        std::vector<int> held;
    };

    Keyboard readKeyboard()
    {
        Keyboard keyboard;
        refreshMap();
        XkbStateRec state{};
        if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
            keyboard.layoutUsable = state.group == 0;
            keyboard.lockedModifiers = state.locked_mods;
        }
        keyboard.held = heldModifierKeys();
        return keyboard;
    }

    // Types the symbols, lending spare keycodes batch by batch if there are more new ones than spares.
    // Stops between two batches once `pause` reports the keys cancelled; false then.
    bool type(const std::vector<KeySym> &syms, const std::vector<KeySym> &chordSyms, const Pause &pause)
    {
        if (!xtest || syms.empty())
            return true;
        for (std::size_t done = 0; done < syms.size();) {
            if (!pause(std::chrono::milliseconds(0)))
                return false;
            // Read per batch: the user may have let go of a modifier meanwhile, which must not go down again.
            const Keyboard keyboard = readKeyboard();
            if (perKeycode <= 0)
                return true;
            std::vector<int> chord;
            for (KeySym sym : chordSyms)
                if (const int keycode = keyboard.layoutUsable ? layoutKeys.value(sym, 0) : 0;
                    keycode && !(keycode & shifted))
                    chord.push_back(keycode);
            std::vector<int> codes;
            std::map<int, KeySym> changes;
            qint64 reusedPressAtMs = -reuseAfterMs;
            const std::map<int, Lent> lentBefore = lent;
            const std::size_t count = assign(syms, done, keyboard.layoutUsable, codes, changes, reusedPressAtMs);
            if (count == 0) {
                qCWarning(lcPlatform) << "no spare keycode left for a character; skipped";
                ++done;
                continue;
            }
            if (const qint64 wait = reusedPressAtMs + reuseAfterMs - clock.elapsed(); wait > 0) {
                if (!pause(std::chrono::milliseconds(wait))) {
                    lent = lentBefore; // the new loans never reached the server
                    return false;
                }
            }
            writeKeycodes(changes, pause);
            if (!pause(std::chrono::milliseconds(0)))
                return false;
            tap(codes, chord, keyboard.held, keyboard.lockedModifiers);
            done += count;
        }
        return true;
    }
};

// The keys waiting to go out and the thread that sends them. Only the thread uses the X connection once
// it runs; the caller's side queues, cancels and waits.
struct X11TextInput::Worker
{
    struct Job
    {
        enum class Kind { keys, restore };
        Kind kind = Kind::keys;
        std::vector<KeySym> syms;
        std::vector<KeySym> chord;
        quint64 epoch = 0;
        QPromise<bool> done;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    quint64 epoch = 0; // raised by every cancel
    bool quitting = false;
    std::atomic<int> pending{0};
    std::atomic<int> lentKeycodes{0};
    QFuture<bool> last; // the caller's thread only
    std::thread thread;

    static void finish(Job &job, bool typed)
    {
        job.done.addResult(typed);
        job.done.finish();
    }

    // On the worker thread: waits up to `duration`; false once the epoch has moved on (cancelled) or the
    // worker is quitting.
    bool pause(quint64 jobEpoch, std::chrono::milliseconds duration)
    {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, duration, [&] { return epoch != jobEpoch || quitting; });
    }

    void run(Connection &x)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (jobs.empty() && !quitting) {
                // Spare keycodes go back to empty once typing has been quiet for a while.
                if (x.lent.empty()) {
                    wake.wait(lock, [&] { return !jobs.empty() || quitting; });
                } else if (!wake.wait_for(lock, std::chrono::milliseconds(restoreAfterMs),
                                          [&] { return !jobs.empty() || quitting; })) {
                    lock.unlock();
                    x.emptyLentKeycodes();
                    lentKeycodes = int(x.lent.size());
                    lock.lock();
                    continue;
                }
            }
            if (quitting)
                return; // the owner finishes what is left
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            bool typed = true;
            if (job.kind == Job::Kind::restore) {
                x.emptyLentKeycodes();
            } else {
                const quint64 jobEpoch = job.epoch;
                typed = x.type(job.syms, job.chord, [this, jobEpoch](std::chrono::milliseconds duration) {
                    return pause(jobEpoch, duration);
                });
            }
            lentKeycodes = int(x.lent.size());
            finish(job, typed);
            --pending;
            lock.lock();
        }
    }

    QFuture<bool> queue(Job::Kind kind, std::vector<KeySym> syms, std::vector<KeySym> chord = {})
    {
        Job job;
        job.kind = kind;
        job.syms = std::move(syms);
        job.chord = std::move(chord);
        job.done.start();
        QFuture<bool> future = job.done.future();
        ++pending;
        {
            const std::lock_guard lock(mutex);
            job.epoch = epoch;
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
        last = future;
        return future;
    }

    void cancel()
    {
        std::deque<Job> dropped;
        {
            const std::lock_guard lock(mutex);
            ++epoch;
            dropped.swap(jobs);
        }
        wake.notify_all();
        for (Job &job : dropped) {
            finish(job, false);
            --pending;
        }
    }

    void stop()
    {
        if (!thread.joinable())
            return;
        {
            const std::lock_guard lock(mutex);
            quitting = true;
        }
        wake.notify_all();
        thread.join();
        for (Job &job : jobs) {
            finish(job, false);
            --pending;
        }
        jobs.clear();
    }
};

X11TextInput::X11TextInput(QString display, std::shared_ptr<x11::LiftedKeys> lifted)
    : m_x(std::make_unique<Connection>())
    , m_worker(std::make_unique<Worker>())
{
    m_x->lifted = std::move(lifted);
    const QByteArray name = display.toLocal8Bit();
    m_x->dpy = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!m_x->dpy) {
        qCWarning(lcPlatform) << "cannot open the X display for typing";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    m_x->clock.start();
    m_x->xtest = XTestQueryExtension(m_x->dpy, &event, &error, &major, &minor);
    int opcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    m_x->xkb = XkbQueryExtension(m_x->dpy, &opcode, &event, &error, &xkbMajor, &xkbMinor);
    XDisplayKeycodes(m_x->dpy, &m_x->minKeycode, &m_x->maxKeycode);
    if (m_x->xtest)
        m_worker->thread = std::thread([worker = m_worker.get(), x = m_x.get()] { worker->run(*x); });
}

X11TextInput::~X11TextInput()
{
    m_worker->stop();
    if (m_x->dpy)
        m_x->emptyLentKeycodes();
}

bool X11TextInput::isAvailable() const
{
    return m_x->dpy && m_x->xtest;
}

void X11TextInput::typeText(const QString &text)
{
    if (std::vector<KeySym> syms = keysymsOf(text); isAvailable() && !syms.empty())
        m_worker->queue(Worker::Job::Kind::keys, std::move(syms));
}

void X11TextInput::pressBackspace(int count)
{
    if (count > 0 && isAvailable())
        m_worker->queue(Worker::Job::Kind::keys, std::vector<KeySym>(std::size_t(count), XK_BackSpace));
}

void X11TextInput::pressChord(Qt::KeyboardModifiers modifiers, char32_t key)
{
    std::vector<KeySym> chord;
    if (modifiers & Qt::ControlModifier)
        chord.push_back(XK_Control_L);
    if (modifiers & Qt::ShiftModifier)
        chord.push_back(XK_Shift_L);
    if (modifiers & Qt::AltModifier)
        chord.push_back(XK_Alt_L);
    if (modifiers & Qt::MetaModifier)
        chord.push_back(XK_Super_L);
    if (const KeySym sym = keysymFor(key); sym != NoSymbol && isAvailable())
        m_worker->queue(Worker::Job::Kind::keys, {sym}, std::move(chord));
}

void X11TextInput::cancel()
{
    m_worker->cancel();
}

bool X11TextInput::isBusy() const
{
    return m_worker->pending > 0;
}

QCoro::Task<bool> X11TextInput::finished()
{
    const QFuture<bool> last = m_worker->last;
    if (!last.isValid())
        co_return true;
    co_return co_await last;
}

void X11TextInput::restoreKeymap()
{
    if (!isAvailable())
        return;
    QFuture<bool> restored = m_worker->queue(Worker::Job::Kind::restore, {});
    restored.waitForFinished();
}

int X11TextInput::lentKeycodes() const
{
    return m_worker->lentKeycodes;
}

} // namespace platform
