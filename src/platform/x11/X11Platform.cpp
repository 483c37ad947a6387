/*
 * Backs the portable screen, login-item and permission interfaces on X11. Screens and the pointer
 * come straight from Qt. The login item is an XDG autostart desktop file named after the bundle
 * id: it is written atomically, read back section by section and deleted to unregister.
 * Permissions are inferred from Qt's audio inputs and from XFIXES or XTEST on a freshly opened
 * display, and only the microphone gets a settings application, found on the PATH.
 */
#include "X11Platform.h"

#include "base/BuildConfig.h"
#include "base/Logging.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

#include <optional>
#include <utility>

#include <X11/Xlib.h>
// Xlib's macros collide with ordinary C++ names.
#undef Status

using namespace Qt::StringLiterals;

namespace platform {

QList<ScreenInfo> X11Screens::screens() const
{
    QList<ScreenInfo> result;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        ScreenInfo info;
        info.name = screen->name();
        info.frame = screen->geometry();
        info.availableFrame = screen->availableGeometry();
        info.primary = screen == primary;
        info.devicePixelRatio = screen->devicePixelRatio();
        result.append(info);
    }
    return result;
}

QPoint X11Screens::mouseLocation() const
{
    return QCursor::pos();
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDir, QString executable)
    : m_dir(std::move(autostartDir))
    , m_executable(std::move(executable))
{
    // Empty arguments fall back to the generic config folder plus /autostart and to the running
    // executable's own path.
    if (m_dir.isEmpty())
        m_dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart"_s;
    if (m_executable.isEmpty())
        m_executable = QCoreApplication::applicationFilePath();
}

QString XdgAutostartLoginItem::entryPath() const
{
    return QDir(m_dir).filePath(QString::fromLatin1(pello::build::bundleId) + u".desktop"_s);
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    QFile file(entryPath());
    // A missing or unreadable entry counts as not registered.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Status::NotRegistered;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Section headers switch the scan on only inside [Desktop Entry], so a Hidden key in
        // another section is ignored; the key and value are trimmed before comparing.
        if (line.startsWith(u'['))
            inEntry = line == u"[Desktop Entry]";
        else if (inEntry && line.section(u'=', 0, 0).trimmed() == u"Hidden"
                 && line.section(u'=', 1).trimmed() == u"true")
            return Status::NotRegistered;
    }
    return Status::Enabled;
}

namespace {
// Quoting rules of the desktop entry Exec key, then the file's own escape of a backslash on top: readers
// undo that one first (GLib refuses "\$" as an unknown escape and drops the whole entry).
QString quotedExec(const QString &path)
{
    // Example: a$b%c becomes a\$b%c in this loop, a\$b%%c after the percent step and a\\$b%%c
    // after the backslash step, and is then wrapped in double quotes.
    QString escaped;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    escaped.replace(u"%"_s, u"%%"_s);
    // Runs after the loop so it doubles the backslashes the loop added as well as any already in
    // the path.
    escaped.replace(u"\\"_s, u"\\\\"_s);
    return u'"' + escaped + u'"';
}
} // namespace

QString XdgAutostartLoginItem::registerItem()
{
    // Nothing is written unless the executable exists and may be run.
    if (!QFileInfo(m_executable).isExecutable())
        return u"executable not found: %1"_s.arg(m_executable);
    if (!QDir().mkpath(m_dir))
        return u"cannot create %1"_s.arg(m_dir);
    // QSaveFile writes a temporary file and replaces the entry only on commit, so a failed write
    // leaves any previous entry untouched.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return file.errorString();
    // Placeholders are filled by number, not by their place in the text: %1 is the quoted Exec, %2
    // the bundle id as Icon, %3 the translated Comment.
    const QString entry = u"[Desktop Entry]\nType=Application\nName=Pello\nComment=%3\n"
                          u"Exec=%1\nIcon=%2\nTerminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n"_s.arg(
                              quotedExec(m_executable), QString::fromLatin1(pello::build::bundleId),
                              QCoreApplication::translate("LoginItem", "Sprachassistent"));
    file.write(entry.toUtf8());
    if (!file.commit())
        return file.errorString();
    return {};
}

QString XdgAutostartLoginItem::unregisterItem()
{
    QFile file(entryPath());
    // A missing file counts as success, so unregistering twice is harmless.
    if (file.exists() && !file.remove())
        return file.errorString();
    return {};
}

namespace {
bool displayHasExtension(const char *name)
{
    // Each call opens and closes its own connection to $DISPLAY; without a display the extension
    // counts as absent.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0, event = 0, error = 0;
    const bool present = XQueryExtension(display, name, &opcode, &event, &error);
    XCloseDisplay(display);
    return present;
}
} // namespace

PermissionService::Status X11PermissionService::status(Permission permission) const
{
    switch (permission) {
    case Permission::Microphone:
        // Only whether any input device is listed; no access check is made.
        return QMediaDevices::audioInputs().isEmpty() ? Status::Denied : Status::Authorized;
    case Permission::Screen:
        // Short-circuits: the XTEST probe, with its second connection, runs only when XFIXES is
        // absent.
        return displayHasExtension("XFIXES") || displayHasExtension("XTEST") ? Status::Authorized : Status::Denied;
    case Permission::Accessibility:
        return displayHasExtension("XTEST") ? Status::Authorized : Status::Denied;
    }
    return Status::Denied;
}

bool X11PermissionService::request(Permission permission)
{
    // X11 has no prompts: access is whatever the system already allows.
    return isGranted(permission);
}

namespace {
// The desktop's sound settings: GNOME's panel, else PulseAudio's mixer on its input tab.
std::optional<std::pair<QString, QStringList>> soundSettingsCommand()
{
    if (const QString gnome = QStandardPaths::findExecutable(u"gnome-control-center"_s); !gnome.isEmpty())
        return std::pair{gnome, QStringList{u"sound"_s}};
    if (const QString pavucontrol = QStandardPaths::findExecutable(u"pavucontrol"_s); !pavucontrol.isEmpty())
        return std::pair{pavucontrol, QStringList{u"--tab=4"_s}};
    return std::nullopt;
}
} // namespace

bool X11PermissionService::canOpenSystemSettings(Permission permission) const
{
    return permission == Permission::Microphone && soundSettingsCommand().has_value();
}

bool X11PermissionService::openSystemSettings(Permission permission)
{
    if (permission != Permission::Microphone)
        return false;
    const auto command = soundSettingsCommand();
    if (!command) {
        qCInfo(lcPlatform) << "no sound settings application found";
        return false;
    }
    // True once the process has started; it runs detached and is not waited for.
    return QProcess::startDetached(command->first, command->second);
}

} // namespace platform
