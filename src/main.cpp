#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "base/Logging.h"
#include "notch/FloatingWindows.h"
#include "platform/QuitSignals.h"
#include "platform/Session.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

#include "platform/Memory.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Options that only answer come first: they must work without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (const CommandLine command = CommandLine::parse(arguments); command.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::help().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs((CommandLine::version() + u'\n').toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fputs((u"pello: "_s + command.error + u'\n' + CommandLine::usage() + u'\n').toLocal8Bit().constData(),
                   stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    // Global key state, synthetic input and screen capture need X11; under Wayland use XWayland. The
    // delegate tells the user what that leaves out.
    const platform::Session session = platform::Session::current();
    if (session.wayland && session.xDisplay && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // How the windows render, decided before Qt sets up its window system; developer renders keep the
    // OpenGL look.
    if (!qEnvironmentVariableIsSet("PELLO_SNAPSHOTS"))
        FloatingWindows::chooseRendering();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(u"Tarvo"_s);
    QGuiApplication::setApplicationName(u"Pello"_s);
    QGuiApplication::setApplicationDisplayName(u"Pello"_s);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The interface is written in German; where a catalogue for the user's language has translations, they
    // replace it.
    QTranslator translator;
    if (translator.load(QLocale(), u"pello"_s, u"_"_s, u":/i18n"_s))
        QCoreApplication::installTranslator(&translator);
    if (QGuiApplication::platformName() != u"xcb" && !session.wayland) {
        qCWarning(lcApp).noquote() << "running on" << QGuiApplication::platformName()
                                   << "- push to talk, screenshots and computer actions need an X11 session";
    }

    // A render only writes files and ends: it runs beside a running Pello (the build renders the icon).
    const bool renders = qEnvironmentVariableIsSet("PELLO_DMG_BACKGROUND") || qEnvironmentVariableIsSet("PELLO_ICON")
                         || qEnvironmentVariableIsSet("PELLO_SNAPSHOTS");
    SingleInstance instance;
    if (!renders && !instance.claim(QCoreApplication::arguments().mid(1))) {
        qCInfo(lcApp) << "Pello is already running; handed over to it";
        return 0;
    }

    // SIGTERM and SIGINT quit like the quit action, so held keys and buttons are let go of.
    platform::QuitSignals quitSignals;
    AppDelegate delegate(AppDelegate::platformServices());
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate, &AppDelegate::handleArguments);
    if (delegate.applicationDidFinishLaunching() == AppDelegate::LaunchOutcome::Exit)
        return delegate.exitCode();
    // Start-up (QML compilation, shader set-up) leaves megabytes of freed heap behind; a resident helper
    // should hand them back once the windows are up.
    QTimer::singleShot(3000, [] { platform::releaseFreedMemory(); });
    return QGuiApplication::exec();
}
