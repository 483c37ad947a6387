#include "XdgAppLauncher.h"

#include "base/Logging.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace platform {
namespace {

// Names macOS users say for applications that Linux installs under another name.
const QHash<QString, QStringList> aliases = {
    {u"google chrome"_s, {u"google-chrome"_s, u"google-chrome-stable"_s, u"chromium"_s, u"chromium-browser"_s}},
};

// The value escapes of the desktop entry format (\s \n \t \r \\); other backslashes stay for the Exec
// quoting rules.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// The [Desktop Entry] group's keys (unlocalised ones only, except Name's for the user's language).
QHash<QString, QString> readEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024)
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (inGroup)
                break;
            inGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inGroup || eq <= 0)
            continue;
        const QString key = line.first(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.sliced(eq + 1).trimmed()));
    }
    return keys;
}

bool isExecutable(const QString &program)
{
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

XdgAppLauncher::XdgAppLauncher(QStringList applicationDirs)
    : m_dirs(std::move(applicationDirs))
{
}

QStringList XdgAppLauncher::applicationDirs() const
{
    return m_dirs.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation) : m_dirs;
}

QStringList XdgAppLauncher::execArguments(const QString &exec, const QString &url)
{
    // Split at unquoted blanks; inside double quotes a backslash escapes " ` $ and itself.
    QStringList words;
    QList<bool> quotedWords;
    QString word;
    bool inWord = false, quoted = false, inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (inWord) {
                words << word;
                quotedWords << quoted;
            }
            word.clear();
            inWord = quoted = false;
        } else if (c == u'"') {
            inWord = quoted = inQuotes = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inQuotes)
        return {};
    if (inWord) {
        words << word;
        quotedWords << quoted;
    }

    QStringList arguments;
    bool urlPlaced = false;
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString &text = words[w];
        // A word that is just a field code expands to its list, here the URL or nothing at all.
        if (!quotedWords[w] && text.size() == 2 && text[0] == u'%' && text[1] != u'%') {
            if ((text[1] == u'u' || text[1] == u'U') && !url.isEmpty() && !urlPlaced) {
                arguments << url;
                urlPlaced = true;
            }
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'%' || i + 1 == text.size()) {
                expanded += text[i];
                continue;
            }
            const QChar code = text[++i];
            if (code == u'%')
                expanded += u'%';
            else if ((code == u'u' || code == u'U') && !url.isEmpty() && !urlPlaced) {
                expanded += url;
                urlPlaced = true;
            }
        }
        arguments << expanded;
    }
    if (!url.isEmpty() && !urlPlaced && !arguments.isEmpty())
        arguments << url;
    if (!arguments.isEmpty() && arguments.first().isEmpty())
        return {};
    return arguments;
}

std::optional<XdgAppLauncher::Entry> XdgAppLauncher::find(const QString &name) const
{
    const QString wanted = name.trimmed().toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    QStringList ids{wanted, wanted + u".desktop"_s};
    QStringList executables{wanted, QString(wanted).replace(u' ', u'-')};
    for (const QString &alias : aliases.value(wanted)) {
        ids << alias + u".desktop"_s;
        executables << alias;
    }

    // Earlier folders hide entries of the same file id in later ones.
    QHash<QString, Entry> byId;
    QStringList order;
    for (const QString &dir : applicationDirs()) {
        const QString base = QDir(dir).absolutePath() + u'/';
        QDirIterator it(dir, {u"*.desktop"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = path.sliced(base.size()).replace(u'/', u'-');
            if (byId.contains(id))
                continue;
            const QHash<QString, QString> keys = readEntry(path);
            const bool application = keys.value(u"Type"_s) == u"Application" && keys.value(u"Hidden"_s) != u"true";
            byId.insert(id, application ? Entry{id, path, keys.value(u"Name"_s), keys.value(u"Exec"_s),
                                                keys.value(u"Path"_s), keys.value(u"TryExec"_s)}
                                        : Entry{});
            if (application)
                order << id;
        }
    }
    // Whether the entry's program is installed, asked only of entries that match (a search of PATH each).
    const auto installed = [](const Entry &e) {
        const QStringList arguments = execArguments(e.exec);
        return !arguments.isEmpty() && isExecutable(arguments.first())
               && (e.tryExec.isEmpty() || isExecutable(e.tryExec));
    };
    // The displayed name first, then the file id, then the program's file name.
    const auto match = [&](auto matches) -> std::optional<Entry> {
        for (const QString &id : order) {
            if (matches(byId[id]) && installed(byId[id]))
                return byId[id];
        }
        return std::nullopt;
    };
    if (auto e = match([&](const Entry &e) { return e.name.toLower() == wanted; }))
        return e;
    if (auto e = match([&](const Entry &e) { return ids.contains(e.fileId.toLower()); }))
        return e;
    return match([&](const Entry &e) {
        const QStringList arguments = execArguments(e.exec);
        return !arguments.isEmpty() && executables.contains(QFileInfo(arguments.first()).fileName().toLower());
    });
}

AppLauncher::Result XdgAppLauncher::launch(const QString &name, const QString &url)
{
    const std::optional<Entry> entry = find(name);
    if (!entry)
        return Result::notFound;
    QStringList arguments = execArguments(entry->exec, url);
    const QString program = arguments.takeFirst();
    const QString dir = entry->workingDir.isEmpty() ? QDir::homePath() : entry->workingDir;
    if (!QProcess::startDetached(program, arguments, dir)) {
        qCWarning(lcComputer) << "could not start" << entry->fileId;
        return Result::failed;
    }
    return Result::launched;
}

AppLauncher::Result XdgAppLauncher::openApp(const QString &name)
{
    return launch(name, {});
}

AppLauncher::Result XdgAppLauncher::openUrlWith(const QString &appName, const QUrl &url)
{
    return launch(appName, url.toString(QUrl::FullyEncoded));
}

void XdgAppLauncher::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace platform
