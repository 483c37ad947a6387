/*
 * Joins the folder name onto the writable generic data location and creates the folder, with its
 * parents, before returning the path.
 */
#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace platform {

QString dataFolder()
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"Tarvo Pello"_s);
    QDir().mkpath(folder);
    return folder;
}

} // namespace platform
