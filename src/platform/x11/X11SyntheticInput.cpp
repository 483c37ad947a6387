#include "X11SyntheticInput.h"
#include "X11Keys.h"
#include "X11TextInput.h"

#include "base/Logging.h"

#include <QPoint>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace platform {

struct X11SyntheticInput::Connection
{
    Display *dpy = nullptr;
    bool xtest = false;

    ~Connection()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    [[nodiscard]] bool usable() const { return dpy && xtest; }

    void motion(QPointF to)
    {
        const QPoint p = to.toPoint();
        XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), CurrentTime);
    }

    void flush() { XFlush(dpy); }
};

X11SyntheticInput::X11SyntheticInput(QString display, std::shared_ptr<TextInput> text)
    : m_x(std::make_unique<Connection>())
    , m_text(text ? std::move(text) : std::make_shared<X11TextInput>(display))
{
    const QByteArray name = display.toLocal8Bit();
    m_x->dpy = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!m_x->dpy) {
        qCWarning(lcComputer) << "cannot open the X display: the agent's mouse and key actions go nowhere";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    m_x->xtest = XTestQueryExtension(m_x->dpy, &event, &error, &major, &minor);
    if (!m_x->xtest)
        qCWarning(lcComputer) << "no XTest extension: the agent's mouse and key actions go nowhere";
}

X11SyntheticInput::~X11SyntheticInput()
{
    releaseAll();
}

bool X11SyntheticInput::isAvailable() const
{
    return m_x->usable();
}

void X11SyntheticInput::moveMouse(QPointF to)
{
    if (!m_x->usable())
        return;
    m_x->motion(to);
    m_x->flush();
}

void X11SyntheticInput::mouseButton(Button button, bool down, QPointF at, int /*clickCount*/)
{
    if (!m_x->usable())
        return;
    // The pointer is already there unless another client moved it meanwhile; the press must land here.
    m_x->motion(at);
    const unsigned number = button == Button::right ? Button3 : Button1;
    XTestFakeButtonEvent(m_x->dpy, number, down ? True : False, CurrentTime);
    m_x->flush();
    m_heldButtons.removeAll(number);
    if (down)
        m_heldButtons.append(number);
}

void X11SyntheticInput::dragMouse(QPointF to)
{
    moveMouse(to); // the left button is held, so this is a drag
}

int X11SyntheticInput::wheelClicks(int pixels)
{
    if (pixels == 0)
        return 0;
    const double clicks = std::round(std::abs(double(pixels)) / pixelsPerWheelClick);
    return int(std::clamp(clicks, 1.0, double(maxWheelClicks)));
}

void X11SyntheticInput::scroll(int vertical, int horizontal)
{
    if (!m_x->usable())
        return;
    // Buttons 4 and 5 scroll up and down, 6 and 7 left and right.
    const auto turn = [this](unsigned button, int clicks) {
        for (int i = 0; i < clicks; ++i) {
            XTestFakeButtonEvent(m_x->dpy, button, True, CurrentTime);
            XTestFakeButtonEvent(m_x->dpy, button, False, CurrentTime);
        }
    };
    turn(vertical > 0 ? 4 : 5, wheelClicks(vertical));
    turn(horizontal > 0 ? 6 : 7, wheelClicks(horizontal));
    m_x->flush();
}

void X11SyntheticInput::typeText(const QString &text)
{
    m_text->typeText(text);
}

QCoro::Task<bool> X11SyntheticInput::textTyped()
{
    return m_text->finished();
}

void X11SyntheticInput::cancelTyping()
{
    m_text->cancel();
}

void X11SyntheticInput::releaseAll()
{
    m_text->cancel();
    if (!m_x->usable() || (m_heldButtons.isEmpty() && m_heldKeys.isEmpty()))
        return;
    for (auto it = m_heldKeys.rbegin(); it != m_heldKeys.rend(); ++it)
        XTestFakeKeyEvent(m_x->dpy, *it, False, CurrentTime);
    for (const unsigned button : std::as_const(m_heldButtons))
        XTestFakeButtonEvent(m_x->dpy, button, False, CurrentTime);
    qCInfo(lcComputer) << "released" << m_heldKeys.size() << "key(s) and" << m_heldButtons.size()
                       << "mouse button(s) still held";
    m_heldKeys.clear();
    m_heldButtons.clear();
    XSync(m_x->dpy, False);
}

void X11SyntheticInput::key(quint16 code, quint64 modifiers, bool down)
{
    if (!m_x->usable())
        return;
    const KeySym sym = x11::keysymsOf(code)[0];
    const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(m_x->dpy, sym);
    if (!keycode) {
        qCDebug(lcComputer) << "no key for macOS key code" << code << "on this keyboard layout";
        return;
    }
    // A symbol on the shifted level only (= on a German layout) needs Shift to come out as named.
    if (XkbKeycodeToKeysym(m_x->dpy, keycode, 0, 0) != sym && XkbKeycodeToKeysym(m_x->dpy, keycode, 0, 1) == sym)
        modifiers |= modifier::shift;
    // The modifier keys go down before the key and up after it. Command and Control both hold Control;
    // Fn has no X key and is left out.
    QVarLengthArray<KeyCode, 4> held;
    const std::pair<quint64, KeySym> modifierKeys[] = {{modifier::control | modifier::command, XK_Control_L},
                                                       {modifier::option, XK_Alt_L},
                                                       {modifier::shift, XK_Shift_L}};
    for (const auto &[flags, keysym] : modifierKeys) {
        if (modifiers & flags) {
            if (const KeyCode k = XKeysymToKeycode(m_x->dpy, keysym))
                held.append(k);
        }
    }
    if (down) {
        for (const KeyCode k : held) {
            XTestFakeKeyEvent(m_x->dpy, k, True, CurrentTime);
            m_heldKeys.append(k);
        }
        XTestFakeKeyEvent(m_x->dpy, keycode, True, CurrentTime);
        m_heldKeys.append(keycode);
    } else {
        XTestFakeKeyEvent(m_x->dpy, keycode, False, CurrentTime);
        m_heldKeys.removeOne(keycode);
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            XTestFakeKeyEvent(m_x->dpy, *it, False, CurrentTime);
            m_heldKeys.removeOne(*it);
        }
    }
    m_x->flush();
}

} // namespace platform
