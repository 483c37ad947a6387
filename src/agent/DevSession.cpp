/*
 * Finds and reads the development room credentials: path prefers the environment override to the
 * data folder, and load parses that file, throwing unless it holds an object whose "url" and
 * "token" are both text.
 */
#include "DevSession.h"

#include "PelloError.h"
#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QString DevSession::path()
{
    // A variable that is set but empty still wins; its empty path then fails to open and ends as
    // NoSession.
    if (qEnvironmentVariableIsSet("PELLO_DEV_SESSION"))
        return qEnvironmentVariable("PELLO_DEV_SESSION");
    return QDir(platform::dataFolder()).filePath(u"dev-session.json"_s);
}

DevSession DevSession::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloError(PelloError::Kind::NoSession);
    QJsonParseError parseError{};
    // At most 1 MiB is read, so a longer file is parsed only up to that cut.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1024 * 1024), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw UserFacingError(
            QCoreApplication::translate("DevSession", "Die Entwickler-Sitzung ist kein gültiges JSON: %1")
                .arg(parseError.errorString()));
    const QJsonObject object = document.object();
    const QJsonValue url = object.value(u"url"_s);
    const QJsonValue token = object.value(u"token"_s);
    // A document that parsed but is an array or scalar is rejected here along with missing or
    // non-text members.
    if (!document.isObject() || !url.isString() || !token.isString())
        throw UserFacingError(QCoreApplication::translate(
            "DevSession", "Die Entwickler-Sitzung braucht die Texte \"url\" und \"token\"."));
    return {url.toString(), token.toString()};
}
