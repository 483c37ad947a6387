/*
 * Finds and registers the bundled fonts. candidateFolders lists the folders in priority order,
 * registerFirstFolder registers every font file of the first folder that has any, and
 * registerFonts makes sure this happens at most once per process.
 */
#include "Fonts.h"

#include "base/BuildConfig.h"
#include "base/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace Fonts {

QStringList candidateFolders()
{
    QStringList folders;
    // Installed: <prefix>/bin/pello next to <prefix>/share/pello/fonts.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(u"../share/pello/fonts"_s);
    // The path beside the program comes first, then the data folder given by the build
    // configuration.
    folders << QDir::cleanPath(installed) << QString::fromUtf8(pello::build::dataDir) + u"/fonts"_s;
    // Unbundled development runs use the checkout the program was built from.
    folders << QString::fromUtf8(pello::build::sourceDir) + u"/resources/fonts"_s;
    // When an installed path and a configured path are the same folder, it is searched only once.
    folders.removeDuplicates();
    return folders;
}

int registerFirstFolder(const QStringList &folders)
{
    // WOFF alongside TTF/OTF: Caveat is published as WOFF only, and FreeType reads it.
    const QStringList patterns = {u"*.ttf"_s, u"*.otf"_s, u"*.woff"_s, u"*.TTF"_s, u"*.OTF"_s, u"*.WOFF"_s};
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Only readable files are listed, sorted by name, so fonts are always registered in the
        // same order.
        const QStringList files = dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name);
        if (files.isEmpty())
            continue;
        for (const QString &file : files) {
            // A file that fails is logged and skipped; the count returned is of files found, not
            // of files registered.
            if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0)
                qCDebug(lcPanel) << "font not registered:" << file;
        }
        qCDebug(lcPanel).noquote() << "fonts from" << dir.absolutePath();
        return int(files.size());
    }
    qCInfo(lcPanel) << "no font files found; using the system font";
    return 0;
}

bool registerFonts()
{
    // The flag is set before the search, so a run that finds no fonts is not repeated either.
    static bool registered = false;
    if (registered)
        return false;
    registered = true;
    return registerFirstFolder(candidateFolders()) > 0;
}

} // namespace Fonts
