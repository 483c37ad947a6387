// The OpenGL renderer's name, asked in a forked child: creating a context maps the whole driver (for
// llvmpipe some 60 MiB of LLVM), which would stay in this process even after the context is gone.
#include "platform/Graphics.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Runs in the child: its own display connection, a 1 × 1 unmapped window, a context made current.
QByteArray rendererOfNewContext()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    QByteArray name;
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    if (XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attributes)) {
        const Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes set{};
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        const Window window =
            XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual, CWColormap, &set);
        if (GLXContext context = glXCreateContext(display, visual, nullptr, True)) {
            if (glXMakeCurrent(display, window, context)) {
                if (const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER)))
                    name = renderer;
            }
        }
        XFree(visual);
    }
    // The child ends with _exit: nothing is torn down, the server cleans up after the connection.
    return name;
}

} // namespace

QString probeOpenGlRenderer()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return {};
    }
    if (child == 0) {
        close(channel[0]);
        const QByteArray name = rendererOfNewContext();
        [[maybe_unused]] const ssize_t written = write(channel[1], name.constData(), size_t(name.size()));
        _exit(0);
    }
    close(channel[1]);
    // A driver that hangs must not hold up the start: after the deadline the probe counts as unanswered.
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    constexpr int deadlineMs = 4000;
    for (;;) {
        const int left = deadlineMs - int(waited.elapsed());
        if (left <= 0) {
            kill(child, SIGKILL);
            answer.clear();
            break;
        }
        pollfd readable{channel[0], POLLIN, 0};
        if (poll(&readable, 1, left) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return QString::fromUtf8(answer).trimmed();
}

} // namespace platform
