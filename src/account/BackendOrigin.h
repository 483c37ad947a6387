#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

// A backend chosen at run time instead of the built-in ones, for people who host it themselves:
// PELLO_API_BASE names its https origin, PELLO_API_CA a PEM file of certificate authorities to trust
// besides the system's. Certificate checks always stay on.
struct BackendOrigin
{
    std::optional<QUrl> origin;
    QList<QSslCertificate> authorities;
    // Why a value was refused (German, for the log and a notice); empty when everything was taken.
    QString error;

    [[nodiscard]] static BackendOrigin parse(const QString &base, const QString &caFile);
    [[nodiscard]] static BackendOrigin fromEnvironment();
};
