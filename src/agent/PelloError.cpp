#include "PelloError.h"

#include "livekit/Room.h"

QString describeError(const std::exception &error)
{
    if (const auto *userFacing = dynamic_cast<const UserFacingError *>(&error))
        return userFacing->description();
    if (const auto *room = dynamic_cast<const lk::RoomError *>(&error))
        return room->message();
    return QString::fromUtf8(error.what());
}

QString describeError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeError(e);
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}
