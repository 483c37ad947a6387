#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// xdotool on the test desktop, for input and window queries from outside the program under test.

// Runs it; true when it succeeded.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Runs it and gives what it printed, trimmed (empty when it failed or took over five seconds).
inline QString xdotoolOutput(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
