#include "OverlayWindows.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <initializer_list>

#if PELLO_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#endif

using namespace Qt::StringLiterals;

namespace {
#if PELLO_HAVE_X11
Display *display()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

Atom atom(Display *dpy, const char *name)
{
    return XInternAtom(dpy, name, False);
}

std::optional<unsigned long> cardinalProperty(Display *dpy, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, 1, False, type, &actualType, &format, &count, &remaining, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<unsigned long> value;
    if (actualType == type && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long *>(data);
    XFree(data);
    return value;
}

bool hasWindowManager(Display *dpy)
{
    const auto check = cardinalProperty(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    return check && *check != 0;
}
#endif

// Kept on the window itself, so any of our windows can be ordered against the others without a registry.
constexpr const char *levelProperty = "pelloWindowLevel";

int levelOf(const QWindow *window)
{
    return window->property(levelProperty).toInt();
}
} // namespace

namespace OverlayWindows {

void configure(QWindow *window, int level)
{
    window->setProperty(levelProperty, level);
    // Past the window manager: one would move the notch below a top panel (keeping windows out of the
    // panel's strip) and stack the panel above it. Keyboard focus for an open panel is then set directly.
    window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus
                     | Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
#if PELLO_HAVE_X11
    Display *dpy = display();
    if (!dpy)
        return;
    // Qt merges its own states (above) into what is set before the window is mapped.
    const Window id = window->winId();
    const Atom states[] = {atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR"), atom(dpy, "_NET_WM_STATE_SKIP_PAGER"),
                           atom(dpy, "_NET_WM_STATE_ABOVE"), atom(dpy, "_NET_WM_STATE_STICKY")};
    XChangeProperty(dpy, id, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(states), int(std::size(states)));
    const long desktop = 0xFFFFFFFF; // all desktops
    XChangeProperty(dpy, id, atom(dpy, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&desktop), 1);
    XFlush(dpy);
#endif
}

void orderFront(QWindow *window)
{
    // Every window asks to be kept above others, so a window mapped or raised later would cover an earlier
    // one of a higher level (the notch under the glow): raise the higher ones back, lowest level first.
    window->show();
    window->raise();
    const int level = levelOf(window);
    QList<QWindow *> above;
    for (QWindow *other : QGuiApplication::topLevelWindows()) {
        if (other != window && other->isVisible() && levelOf(other) > level)
            above.append(other);
    }
    std::stable_sort(above.begin(), above.end(),
                     [](const QWindow *a, const QWindow *b) { return levelOf(a) < levelOf(b); });
    for (QWindow *other : std::as_const(above))
        other->raise();
}

void setAcceptsKeyboard(QWindow *window, bool accepts)
{
    window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void takeFocus(QWindow *window)
{
    window->requestActivate();
#if PELLO_HAVE_X11
    Display *dpy = display();
    if (!dpy || !window->handle())
        return;
    // Qt stamps its focus request with the last event it saw; a window manager that focused another window
    // since then has a later time, and the server ignores the older request. Now is never too early.
    XSetInputFocus(dpy, window->winId(), RevertToParent, CurrentTime);
    XFlush(dpy);
#endif
}

void setInputRegion(QWindow *window, const std::optional<QRegion> &region)
{
#if PELLO_HAVE_X11
    Display *dpy = display();
    if (!dpy || !window->handle())
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(dpy, &eventBase, &errorBase))
        return;
    if (!region) {
        XFixesSetWindowShapeRegion(dpy, window->winId(), ShapeInput, 0, 0, None);
    } else {
        const double ratio = window->devicePixelRatio();
        std::vector<XRectangle> rects;
        for (const QRect &rect : *region) {
            const QRect device(QPoint(qFloor(rect.left() * ratio), qFloor(rect.top() * ratio)),
                               QPoint(qCeil((rect.right() + 1) * ratio) - 1, qCeil((rect.bottom() + 1) * ratio) - 1));
            rects.push_back({short(device.x()), short(device.y()), ushort(device.width()), ushort(device.height())});
        }
        const XserverRegion shape = XFixesCreateRegion(dpy, rects.data(), int(rects.size()));
        XFixesSetWindowShapeRegion(dpy, window->winId(), ShapeInput, 0, 0, shape);
        XFixesDestroyRegion(dpy, shape);
    }
    XFlush(dpy);
#else
    Q_UNUSED(window);
    Q_UNUSED(region);
#endif
}

quintptr activeWindow()
{
#if PELLO_HAVE_X11
    Display *dpy = display();
    if (!dpy)
        return 0;
    if (const auto active = cardinalProperty(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
        active && *active != 0)
        return *active;
    // No window manager keeps the property: the focus window is the active one.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(dpy))
        return 0;
    return focus;
#else
    return 0;
#endif
}

void activate(quintptr window)
{
#if PELLO_HAVE_X11
    Display *dpy = display();
    if (!dpy || !window)
        return;
    // A window that has gone meanwhile cannot be activated; its errors are ignored.
    auto *previousHandler = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state == IsViewable) {
        if (hasWindowManager(dpy)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = atom(dpy, "_NET_ACTIVE_WINDOW");
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // from a pager: honoured without focus-stealing checks
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previousHandler);
#else
    Q_UNUSED(window);
#endif
}

} // namespace OverlayWindows

namespace {
// A second X connection that reads XInput2 raw events selected on the root window, shared by the global
// listeners below. Raw events go to every client that asks for them, so nothing is grabbed.
struct RawInput
{
#if PELLO_HAVE_X11
    Display *dpy = nullptr;
    int opcode = 0;
#endif

    RawInput() = default;
    RawInput(const RawInput &) = delete;
    RawInput &operator=(const RawInput &) = delete;
    ~RawInput()
    {
#if PELLO_HAVE_X11
        if (dpy)
            XCloseDisplay(dpy);
#endif
    }

    // Opens the connection; a notifier on its socket calls `read` on `owner`.
    template<typename Owner>
    QSocketNotifier *open(Owner *owner, void (Owner::*read)())
    {
#if PELLO_HAVE_X11
        Display *main = display();
        if (!main)
            return nullptr;
        Display *connection = XOpenDisplay(DisplayString(main));
        if (!connection)
            return nullptr;
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 0;
        if (!XQueryExtension(connection, "XInputExtension", &opcode, &event, &error)
            || XIQueryVersion(connection, &major, &minor) != Success) {
            XCloseDisplay(connection);
            return nullptr;
        }
        dpy = connection;
        auto *notifier = new QSocketNotifier(ConnectionNumber(dpy), QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QSocketNotifier::activated, owner, read);
        return notifier;
#else
        Q_UNUSED(owner);
        Q_UNUSED(read);
        return nullptr;
#endif
    }

    [[nodiscard]] bool available() const
    {
#if PELLO_HAVE_X11
        return dpy != nullptr;
#else
        return false;
#endif
    }

    // Selects the raw event types on the root window; none stops the events.
    void select(std::initializer_list<int> types)
    {
#if PELLO_HAVE_X11
        if (!dpy)
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        for (const int type : types)
            XISetMask(bits, type);
        XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
        XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
        XFlush(dpy);
#else
        Q_UNUSED(types);
#endif
    }

    // Drains the queue, handing each raw event's type and button (detail) to `handle`.
    template<typename Handle>
    void read(Handle handle)
    {
#if PELLO_HAVE_X11
        while (dpy && XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            XGenericEventCookie *cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(dpy, cookie))
                continue;
            handle(cookie->evtype, static_cast<XIRawEvent *>(cookie->data)->detail);
            XFreeEventData(dpy, cookie);
        }
#else
        Q_UNUSED(handle);
#endif
    }
};
} // namespace

struct GlobalInput::X : RawInput
{
};

GlobalInput::GlobalInput(Kind kind, QObject *parent) : QObject(parent), m_x(std::make_unique<X>()), m_kind(kind)
{
    m_notifier = m_x->open(this, &GlobalInput::readEvents);
}

GlobalInput::~GlobalInput() = default;

bool GlobalInput::available() const
{
    return m_x->available();
}

void GlobalInput::setEnabled(bool enabled)
{
    if (!m_x->available() || enabled == m_enabled)
        return;
    m_enabled = enabled;
#if PELLO_HAVE_X11
    if (!enabled)
        m_x->select({});
    else if (m_kind == Kind::Clicks)
        m_x->select({XI_RawButtonPress});
    else
        m_x->select({XI_RawMotion});
#endif
}

void GlobalInput::readEvents()
{
    bool seen = false;
    m_x->read([&](int type, int detail) {
#if PELLO_HAVE_X11
        if (m_kind == Kind::Clicks)
            seen = seen || (type == XI_RawButtonPress && (detail == Button1 || detail == Button3));
        else
            seen = seen || type == XI_RawMotion;
#else
        Q_UNUSED(type);
        Q_UNUSED(detail);
#endif
    });
    // One signal per batch: a pointer receiver reads the position, which is the same for all of them.
    if (seen && m_enabled)
        Q_EMIT happened();
}
