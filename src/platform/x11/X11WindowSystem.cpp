#include "X11WindowSystem.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <QtMath>

#include <initializer_list>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
// Xlib's macros collide with ordinary C++ names.
#undef Status

namespace platform {
namespace {

// Qt's own connection, so our requests are ordered with the window's; none under another Qt platform.
Display *display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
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

// XInput2 raw events selected on the root window of a second X connection. Raw events go to every client that
// asks for them, so nothing is grabbed.
class X11PointerWatch : public PointerWatch
{
public:
    explicit X11PointerWatch(Kind kind)
        : m_kind(kind)
    {
        Display *main = display();
        if (!main)
            return;
        Display *connection = XOpenDisplay(DisplayString(main));
        if (!connection)
            return;
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 0;
        if (!XQueryExtension(connection, "XInputExtension", &m_opcode, &event, &error)
            || XIQueryVersion(connection, &major, &minor) != Success) {
            XCloseDisplay(connection);
            return;
        }
        m_dpy = connection;
        auto *notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &X11PointerWatch::readEvents);
    }

    ~X11PointerWatch() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    [[nodiscard]] bool available() const override { return m_dpy != nullptr; }

    void setEnabled(bool enabled) override
    {
        if (!m_dpy || enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (!enabled)
            select({});
        else if (m_kind == Kind::Clicks)
            select({XI_RawButtonPress});
        else
            select({XI_RawMotion});
    }

private:
    // Selects the raw event types on the root window; none stops the events.
    void select(std::initializer_list<int> types)
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        for (const int type : types)
            XISetMask(bits, type);
        XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
        XISelectEvents(m_dpy, DefaultRootWindow(m_dpy), &mask, 1);
        XFlush(m_dpy);
    }

    void readEvents()
    {
        bool seen = false;
        while (m_dpy && XPending(m_dpy)) {
            XEvent event;
            XNextEvent(m_dpy, &event);
            XGenericEventCookie *cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_dpy, cookie))
                continue;
            const int detail = static_cast<XIRawEvent *>(cookie->data)->detail;
            if (m_kind == Kind::Clicks)
                seen = seen || (cookie->evtype == XI_RawButtonPress && (detail == Button1 || detail == Button3));
            else
                seen = seen || cookie->evtype == XI_RawMotion;
            XFreeEventData(m_dpy, cookie);
        }
        // One signal per batch: a pointer receiver reads the position, which is the same for all of them.
        if (seen && m_enabled)
            Q_EMIT happened();
    }

    Kind m_kind;
    Display *m_dpy = nullptr;
    int m_opcode = 0;
    bool m_enabled = false;
};

} // namespace

void X11WindowSystem::applyFloatingStates(QWindow *window)
{
    // Past the window manager: one would move the notch below a top panel (keeping windows out of the
    // panel's strip) and stack the panel above it. Keyboard focus for an open panel is then set directly.
    window->setFlag(Qt::X11BypassWindowManagerHint);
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
}

void X11WindowSystem::takeFocus(QWindow *window)
{
    window->requestActivate();
    Display *dpy = display();
    if (!dpy || !window->handle())
        return;
    // Qt stamps its focus request with the last event it saw; a window manager that focused another window
    // since then has a later time, and the server ignores the older request. Now is never too early.
    XSetInputFocus(dpy, window->winId(), RevertToParent, CurrentTime);
    XFlush(dpy);
}

void X11WindowSystem::setInputRegion(QWindow *window, const std::optional<QRegion> &region)
{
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
}

quintptr X11WindowSystem::activeWindow() const
{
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
}

void X11WindowSystem::activate(quintptr window)
{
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
}

std::unique_ptr<PointerWatch> X11WindowSystem::watchPointer(PointerWatch::Kind kind)
{
    return std::make_unique<X11PointerWatch>(kind);
}

} // namespace platform
