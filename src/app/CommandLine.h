#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The program's own options, read before anything touches the display: --help and --version answer and
// exit, an unknown option is an error with the usage line. Everything else (a "tarvopello:" address the
// browser hands over, Qt's own options such as -platform) goes on to the application.
struct CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    // For Error: what was wrong, for the user.
    QString error;

    // `arguments` without the program name.
    [[nodiscard]] static CommandLine parse(const QStringList &arguments);

    [[nodiscard]] static QString usage();
    [[nodiscard]] static QString help();
    [[nodiscard]] static QString version();
};
