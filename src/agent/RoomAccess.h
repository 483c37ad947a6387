#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Room credentials handed out by the account backend.
struct RoomAccess
{
    QString url;
    QString token;
};

// What the agent link needs from the account: credentials for the signed-in user, none when nobody
// is signed in. A failed request throws (the error reaches the caller unchanged).
class RoomAccessProvider
{
public:
    virtual ~RoomAccessProvider() = default;
    virtual QCoro::Task<std::optional<RoomAccess>> liveKitAccess() = 0;
};
