#pragma once

#include <QString>

// Room credentials for development, from a small JSON file {"url": …, "token": …}.
struct DevSession
{
    QString url;
    QString token;

    // The file named by PELLO_DEV_SESSION, else dev-session.json in Pello's data folder.
    [[nodiscard]] static QString path();
    // Throws PelloError(noSession) when the file cannot be read, and a UserFacingError naming the
    // problem when its contents are not a session.
    [[nodiscard]] static DevSession load(const QString &path);
};
