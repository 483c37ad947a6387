#pragma once

#include "platform/AppLauncher.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Applications as XDG desktop entries: the entry whose Name, file id or executable matches the name
// (ignoring case) is started from its Exec line, as an argument list and never through a shell. Entries
// that are hidden, not applications, or whose program is missing count as not installed. URLs go to the
// default handler through QDesktopServices (xdg-open).
class XdgAppLauncher : public AppLauncher
{
public:
    struct Entry
    {
        QString fileId; // "org.gnome.Nautilus.desktop"
        QString path;
        QString name;
        QString exec;
        QString workingDir;
        QString tryExec;
    };

    // `applicationDirs` empty: the user's and the system's applications folders, most important first.
    explicit XdgAppLauncher(QStringList applicationDirs = {});

    Result openApp(const QString &name) override;
    Result openUrlWith(const QString &appName, const QUrl &url) override;
    void openUrl(const QUrl &url) override;

    // The installed entry a name means, if any.
    [[nodiscard]] std::optional<Entry> find(const QString &name) const;
    // The program and its arguments from an Exec value: quoting undone, field codes removed, %u and %U
    // (else an appended argument) carrying `url` when one is given. Empty when the value is malformed.
    [[nodiscard]] static QStringList execArguments(const QString &exec, const QString &url = {});

private:
    Result launch(const QString &name, const QString &url);
    [[nodiscard]] QStringList applicationDirs() const;

    QStringList m_dirs;
};

} // namespace platform
