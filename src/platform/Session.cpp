#include "Session.h"

#include <QString>

namespace platform {

Session Session::current()
{
    Session session;
    session.wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    session.xDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    return session;
}

} // namespace platform
