/*
 * Turns two environment values into a BackendOrigin. The first must be an https origin with no
 * path, query, fragment or user info. The second names a PEM file of extra certificate
 * authorities. A refused value leaves a German error and no origin, so the built-in backend
 * remains in use.
 */
#include "BackendOrigin.h"

#include <QCoreApplication>
#include <QFile>

BackendOrigin BackendOrigin::parse(const QString &base, const QString &caFile)
{
    BackendOrigin result;
    if (!base.isEmpty()) {
        const QUrl url(base.trimmed(), QUrl::StrictMode);
        const bool origin = url.isValid() && url.scheme() == QLatin1StringView("https") && !url.host().isEmpty()
                            && (url.path().isEmpty() || url.path() == QLatin1StringView("/")) && !url.hasQuery()
                            && !url.hasFragment() && url.userInfo().isEmpty();
        if (!origin) {
            result.error = QCoreApplication::translate("BackendOrigin",
                                                       "PELLO_API_BASE muss eine https-Adresse ohne Pfad sein, z. B. "
                                                       "https://pello.example.org:8443. Es bleibt beim eingebauten "
                                                       "Server.");
            return result;
        }
        QUrl clean = url;
        // Drops a lone "/" so the stored origin holds only scheme, host and port.
        clean.setPath(QString());
        result.origin = clean;
    }
    // An empty base still reads the CA file, but a refused base has already returned before this
    // point.
    if (!caFile.isEmpty()) {
        QFile file(caFile);
        if (file.open(QIODevice::ReadOnly))
            result.authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        // Both an unreadable file and a file with no PEM certificates end up here.
        if (result.authorities.isEmpty()) {
            result.error = QCoreApplication::translate(
                               "BackendOrigin", "PELLO_API_CA nennt keine lesbare PEM-Datei mit Zertifikaten: %1")
                               .arg(caFile);
            result.origin.reset(); // without its authority the chosen backend could not be reached anyway
        }
    }
    return result;
}

BackendOrigin BackendOrigin::fromEnvironment()
{
    return parse(qEnvironmentVariable("PELLO_API_BASE"), qEnvironmentVariable("PELLO_API_CA"));
}
