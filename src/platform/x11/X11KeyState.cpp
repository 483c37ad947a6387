#include "X11KeyState.h"
#include "X11Keys.h"

#include "base/Logging.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// Buttons 4 to 7 are the scroll wheel, which is never held: its steps are seen as raw button presses.
constexpr unsigned int heldButtons = Button1Mask | Button2Mask | Button3Mask;

bool anyDown(const std::array<quint8, 32> &keys)
{
    for (const quint8 byte : keys) {
        if (byte)
            return true;
    }
    return false;
}

} // namespace

struct X11KeyState::Connection
{
    Display *dpy = nullptr;
    Window root = 0;
    int xiOpcode = -1;
    std::function<void()> wake;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection()
    {
        notifier.reset();
        if (dpy)
            XCloseDisplay(dpy);
    }
};

X11KeyState::X11KeyState(QString display, std::shared_ptr<x11::LiftedKeys> lifted)
    : m_x(std::make_unique<Connection>())
    , m_lifted(std::move(lifted))
{
    const QByteArray name = display.toLocal8Bit();
    m_x->dpy = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!m_x->dpy) {
        qCWarning(lcInput) << "no X display: push-to-talk and Escape are not detected";
        return;
    }
    m_x->root = DefaultRootWindow(m_x->dpy);
    selectRawPresses();

    // Every keycode whose first keysym is in the table belongs to that macOS key; a layout may put the
    // same keysym on several keycodes.
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(m_x->dpy, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym *syms = XGetKeyboardMapping(m_x->dpy, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    if (!syms)
        return;
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        const KeySym sym = syms[(keycode - minKeycode) * perKeycode];
        if (sym == NoSymbol)
            continue;
        for (const Key &key : keyTable) {
            const std::array<x11::Keysym, 2> keysyms = x11::keysymsOf(key.code);
            if (sym == keysyms[0] || sym == keysyms[1])
                m_keycodes[key.code][keycode / 8] |= quint8(1u << (keycode % 8));
        }
    }
    XFree(syms);
}

X11KeyState::~X11KeyState() = default;

bool X11KeyState::isConnected() const
{
    return m_x->dpy != nullptr;
}

void X11KeyState::selectRawPresses()
{
    int event = 0, error = 0;
    int major = 2, minor = 2; // 2.1 and later deliver raw events during other clients' grabs too
    if (!XQueryExtension(m_x->dpy, "XInputExtension", &m_x->xiOpcode, &event, &error)
        || XIQueryVersion(m_x->dpy, &major, &minor) != Success) {
        m_x->xiOpcode = -1;
        qCWarning(lcInput) << "no XInput 2.2: taps and wheel steps between two samples go unseen";
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    XISelectEvents(m_x->dpy, m_x->root, &mask, 1);
    XFlush(m_x->dpy);
    // Read as they come, so the connection's queue never grows while nobody samples.
    m_x->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_x->dpy), QSocketNotifier::Read);
    QObject::connect(m_x->notifier.get(), &QSocketNotifier::activated, m_x->notifier.get(), [this] {
        if (drainEvents() && m_x->wake)
            m_x->wake();
    });
}

void X11KeyState::refresh()
{
    if (!m_x->dpy)
        return;
    const x11::LiftedKeys::Reading before = m_lifted ? m_lifted->begin() : x11::LiftedKeys::Reading{};
    XQueryKeymap(m_x->dpy, reinterpret_cast<char *>(m_keymap.data()));
    if (m_lifted) {
        const x11::LiftedKeys::Mask held = m_lifted->heldSince(before);
        for (std::size_t i = 0; i < m_keymap.size(); ++i)
            m_keymap[i] |= held[i];
    }
    // A press queued behind the keymap's reply may be newer than the reading: look again soon, in case the
    // sampler goes to rest on this reading.
    if (drainEvents() && m_x->wake)
        QMetaObject::invokeMethod(m_x->notifier.get(), m_x->wake, Qt::QueuedConnection);
    // Everything pressed since the last reading, also what was let go again before this one.
    m_pressedSinceRefresh = std::exchange(m_pressedPending, {});
    m_buttonSinceRefresh = std::exchange(m_buttonPending, false);
    m_flags = 0;
    for (const Key &key : keyTable) {
        if (key.flag && isKeyDown(key.code))
            m_flags |= key.flag;
    }
}

quint64 X11KeyState::modifierFlags() const
{
    return m_flags;
}

bool X11KeyState::isKeyDown(quint16 code) const
{
    if (code >= m_keycodes.size())
        return false;
    const KeycodeMask &keycodes = m_keycodes[code];
    for (size_t i = 0; i < m_keymap.size(); ++i) {
        if (m_keymap[i] & keycodes[i])
            return true;
    }
    return false;
}

bool X11KeyState::anyKeyDownExcept(std::span<const quint16> codes) const
{
    KeycodeMask rest = m_keymap;
    for (size_t i = 0; i < rest.size(); ++i)
        rest[i] |= m_pressedSinceRefresh[i];
    for (const quint16 code : codes) {
        if (code >= m_keycodes.size())
            continue;
        for (size_t i = 0; i < rest.size(); ++i)
            rest[i] &= quint8(~m_keycodes[code][i]);
    }
    return anyDown(rest);
}

bool X11KeyState::watchKeyPresses(std::function<void()> wake)
{
    if (!m_x->dpy || !m_x->notifier)
        return false;
    m_x->wake = std::move(wake);
    return true;
}

bool X11KeyState::drainEvents()
{
    bool pressed = false;
    // XPending also reads what the socket holds, so the notifier does not fire again for it.
    while (XPending(m_x->dpy) > 0) {
        XEvent event;
        XNextEvent(m_x->dpy, &event);
        XGenericEventCookie &cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != m_x->xiOpcode)
            continue;
        if (cookie.evtype != XI_RawKeyPress && cookie.evtype != XI_RawButtonPress)
            continue;
        // A button wakes the sampler too, so a click at rest is not remembered until the next hold.
        pressed = true;
        if (!XGetEventData(m_x->dpy, &cookie))
            continue;
        const int detail = static_cast<const XIRawEvent *>(cookie.data)->detail;
        if (cookie.evtype == XI_RawButtonPress)
            m_buttonPending = true;
        else if (detail >= 0 && detail < int(m_pressedPending.size() * 8))
            m_pressedPending[size_t(detail / 8)] |= quint8(1u << (detail % 8));
        XFreeEventData(m_x->dpy, &cookie);
    }
    return pressed;
}

bool X11KeyState::anyMouseButtonDown()
{
    if (!m_x->dpy)
        return false;
    if (m_buttonSinceRefresh)
        return true;
    Window rootReturn = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(m_x->dpy, m_x->root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
    return (mask & heldButtons) != 0;
}

} // namespace platform
