/*
 * Builds the error shown to the user for account and backend failures. The constructor passes the
 * text chosen by descriptionOf to the UserFacingError base and keeps the kind, code and message
 * for callers. descriptionOf picks a translated German text for each kind. For HTTP failures a
 * non-empty server message wins, and code 0 stands for no answer.
 */
#include "AccountError.h"

#include <QCoreApplication>

AccountError::AccountError(Kind kind, int code, std::optional<QString> message)
    : UserFacingError(descriptionOf(kind, code, message))
    , m_kind(kind)
    , m_code(code)
    , m_message(std::move(message))
{
}

AccountError AccountError::http(int code, std::optional<QString> message)
{
    return AccountError(Kind::Http, code, std::move(message));
}

QString AccountError::descriptionOf(Kind kind, int code, const std::optional<QString> &message)
{
    switch (kind) {
    case Kind::Http:
        // An empty server text counts as absent, so the generic text is used instead of a blank
        // one.
        if (message && !message->isEmpty())
            return *message;
        if (code == 0)
            return QCoreApplication::translate("AccountError", "Keine Verbindung zu Tarvo.");
        // For example, code 503 yields the "not answering" text ending in "(503)".
        return QCoreApplication::translate("AccountError", "Tarvo antwortet gerade nicht (%1).").arg(code);
    case Kind::LimitReached:
        return QCoreApplication::translate(
            "AccountError", "Dein Kontingent für diesen Monat ist aufgebraucht. Mit Pro geht es weiter.");
    case Kind::NotSignedIn:
        return QCoreApplication::translate("AccountError", "Bitte melde dich zuerst an.");
    case Kind::Cancelled:
        return QCoreApplication::translate("AccountError", "Anmeldung abgebrochen.");
    case Kind::KeyringUnavailable:
        return QCoreApplication::translate("AccountError",
                                           "Die Anmeldung kann nicht gespeichert werden: Es ist kein Schlüsselbund "
                                           "(Secret Service, z. B. GNOME Keyring oder KWallet) erreichbar.");
    }
    // Reached only for a value outside the enum; gives an empty text.
    return {};
}
