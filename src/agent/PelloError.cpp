/*
 * Maps any caught exception to German text for the user and to a detail line for the log:
 * user-facing errors keep their own description, room errors are worded by kind and then by code,
 * and anything else falls back to what(). The exception_ptr overloads rethrow to recover the
 * dynamic type and pass it to the reference overloads.
 */
#include "PelloError.h"

#include "livekit/Room.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// The room client words its errors for developers, in English; the notch speaks German. Its message stays
// in the log (errorDetail), the user reads what it means for them.
QString germanText(const lk::RoomError &error)
{
    using Kind = lk::RoomError::Kind;
    switch (error.kind()) {
    case Kind::NoInputDevice:
        return QCoreApplication::translate("PelloError",
                                           "Kein Mikrofon gefunden. Schließ eins an und versuch es noch einmal.");
    case Kind::ConnectFailed:
        return QCoreApplication::translate(
            "PelloError", "Pello erreicht den Sprachdienst gerade nicht. Versuch es gleich noch einmal.");
    case Kind::TimedOut:
        return QCoreApplication::translate("PelloError",
                                           "Der Sprachdienst antwortet nicht. Versuch es gleich noch einmal.");
    case Kind::NotConnected:
        return QCoreApplication::translate("PelloError",
                                           "Die Verbindung zu Pello ist abgebrochen. Versuch es noch einmal.");
    case Kind::Other:
        break;
    }
    // Reached only for Kind::Other: the listed codes give the no-agent text, any other nonzero
    // code a generic failure, and code 0 a connection message.
    switch (error.code()) {
    case 1501: // connection timeout
    case 1502: // response timeout
    case 1503: // recipient disconnected
    case 1401: // recipient not found
        return PelloError::descriptionOf(PelloError::Kind::NoAgent);
    case 0:
        break;
    default:
        return QCoreApplication::translate("PelloError",
                                           "Pello konnte das gerade nicht erledigen. Versuch es gleich noch einmal.");
    }
    return QCoreApplication::translate(
        "PelloError", "Bei der Verbindung zu Pello ist etwas schiefgegangen. Versuch es gleich noch einmal.");
}

} // namespace

QString describeError(const std::exception &error)
{
    // UserFacingError is checked first, so subclasses such as PelloError keep their own text.
    if (const auto *userFacing = dynamic_cast<const UserFacingError *>(&error))
        return userFacing->description();
    if (const auto *room = dynamic_cast<const lk::RoomError *>(&error))
        return germanText(*room);
    // Any other exception shows its what() text as it stands, decoded as UTF-8.
    return QString::fromUtf8(error.what());
}

QString describeError(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is recovered; an exception not
        // derived from std::exception gets a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeError(e);
    } catch (...) {
        return QCoreApplication::translate("PelloError", "Unbekannter Fehler");
    }
}

QString errorDetail(const std::exception &error)
{
    if (const auto *room = dynamic_cast<const lk::RoomError *>(&error)) {
        // A nonzero code is appended, so message "x" with code 1502 logs as "x (code 1502)".
        if (room->code() != 0)
            return u"%1 (code %2)"_s.arg(room->message()).arg(room->code());
        return room->message();
    }
    return describeError(error);
}

QString errorDetail(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorDetail(e);
    } catch (...) {
        // Unlike the German description, this fallback for the log is in English.
        return QStringLiteral("unknown error");
    }
}
