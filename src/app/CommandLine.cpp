/*
 * Parses the program's arguments in one pass before anything else runs. Help and version requests
 * return at once, the first option not in Qt's table is an error, and anything that does not start
 * with a dash is skipped so addresses pass through. A Qt option that takes a value also consumes
 * the next argument, unless the value came after "=". For example, ["-platform", "offscreen",
 * "tarvopello:x"] yields Run.
 */
#include "CommandLine.h"

#include "base/BuildConfig.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {
// One of Qt's options, stored without dashes; `takesValue` decides whether a bare form swallows
// the next argument.
struct QtOption
{
    QLatin1StringView name;
    bool takesValue;
};

// QGuiApplication's own options (with one or two dashes); it removes them from the arguments itself.
constexpr QtOption qtOptions[] = {
    {"platform"_L1, true},
    {"platformpluginpath"_L1, true},
    {"platformtheme"_L1, true},
    {"plugin"_L1, true},
    {"qwindowgeometry"_L1, true},
    {"qwindowicon"_L1, true},
    {"qwindowtitle"_L1, true},
    {"session"_L1, true},
    {"display"_L1, true},
    {"geometry"_L1, true},
    {"name"_L1, true},
    {"title"_L1, true},
    {"visual"_L1, true},
    {"ncols"_L1, true},
    {"cmap"_L1, false},
    {"reverse"_L1, false},
    {"nograb"_L1, false},
    {"dograb"_L1, false},
    {"sync"_L1, false},
    {"qmljsdebugger"_L1, true},
};
} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    // The first of help, version or an unknown option ends the scan, so "--bogus --help" is an
    // error and "--help --bogus" is help.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Stops the scan with Run, so nothing after "--" is ever rejected.
        if (argument == u"--")
            break; // the rest are addresses
        // Plain arguments such as "tarvopello:…" addresses and a lone "-" are left for the
        // application.
        if (!argument.startsWith(u'-') || argument == u"-")
            continue;
        if (argument == u"-h" || argument == u"--help")
            return {Action::Help, {}};
        if (argument == u"-v" || argument == u"--version")
            return {Action::Version, {}};
        // One or two dashes are accepted for every Qt option: "-platform" and "--platform" both
        // give "platform".
        const QString bare = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        // "platform=xcb" gives the name "platform"; a name with no "=" comes back whole.
        const QString name = bare.section(u'=', 0, 0);
        const auto *qt = std::find_if(std::begin(qtOptions), std::end(qtOptions),
                                      [&](const QtOption &option) { return option.name == name; });
        if (qt == std::end(qtOptions))
            return {Action::Error, tr("unbekannte Option „%1“").arg(argument)};
        // "-platform xcb" consumes "xcb" here, while "-platform=xcb" has its value inline and
        // consumes nothing.
        if (qt->takesValue && !bare.contains(u'=')) {
            if (i + 1 >= arguments.size())
                return {Action::Error, tr("der Option „%1“ fehlt ihr Wert").arg(argument)};
            ++i;
        }
    }
    // Every argument was accepted, so this is the default Run with an empty error.
    return result;
}

QString CommandLine::usage()
{
    return tr("Aufruf: pello [--help] [--version] [tarvopello:-Adresse]");
}

QString CommandLine::help()
{
    // The usage line comes first, then a blank line and the translated description.
    return usage() + u"\n\n"_s
           + tr("Pello, der Sprachassistent oben in der Mitte des Bildschirms: Strg und Alt gedrückt halten und\n"
                "reden, Strg allein gedrückt halten und diktieren, esc hält alles an.\n"
                "\n"
                "  -h, --help         diese Hilfe zeigen\n"
                "  -v, --version      die Version zeigen\n"
                "  tarvopello:…       eine Adresse der Anmeldung im Browser, die an das laufende Pello geht\n"
                "\n"
                "Qts eigene Optionen (etwa -platform) gehen an Qt. Umgebungsvariablen: PELLO_API_BASE und\n"
                "PELLO_API_CA (ein eigener Server), PELLO_DEV_SESSION, PELLO_PLATFORM=null, QT_LOGGING_RULES.\n");
}

QString CommandLine::version()
{
    // Prints the version that the build configuration compiled in.
    return u"Pello %1"_s.arg(QString::fromLatin1(pello::build::version));
}
