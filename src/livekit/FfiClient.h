#pragma once

#include <QHash>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "base/Logging.h"
#include "ffi.pb.h"

namespace lk {

namespace proto = livekit::proto;

// The one link to LiveKit's client library. The library is process-global (one event callback for the
// whole process, initialised once), so every room shares this object; rooms hold it by shared_ptr and it
// goes away with the last of them. Lives on the main thread: events arrive on a library thread, are copied
// there and decoded and dispatched here.
class FfiClient : public QObject
{
    Q_OBJECT
public:
    // The shared client; created (and the library initialised) on first use. Main thread only.
    [[nodiscard]] static std::shared_ptr<FfiClient> acquire();
    ~FfiClient() override;

    // Sends a request and returns its response. Throws RoomError when the library rejects it.
    proto::FfiResponse request(const proto::FfiRequest &request);
    // Frees an object handle the library gave us (room, participant, track, stream, buffer).
    static void dropHandle(quint64 handle);

    // Resolves with the callback event that carries this async id, or throws RoomError (TimedOut) when none
    // arrives within `timeout`: a request the library never answers must not hold its caller for good. An
    // answer that comes after all goes to `late`, which releases what it carries (a room, a publication).
    class Callback;
    [[nodiscard]] Callback callback(quint64 asyncId, std::chrono::milliseconds timeout,
                                    std::function<void(proto::FfiEvent &)> late = {});

    // Calls `listener` for every event addressed to this object handle (room, local participant, audio
    // stream), until unlisten().
    void listen(quint64 handle, std::function<void(proto::FfiEvent &)> listener);
    void unlisten(quint64 handle);

    // The same as a queue a coroutine awaits one event at a time. Unsubscribes when destroyed.
    class HandleEvents;

private:
    struct Pending
    {
        std::optional<proto::FfiEvent> event;
        std::coroutine_handle<> waiter;
        bool abandoned = false;
        std::chrono::milliseconds timedOutAfter{0};
        std::function<void(proto::FfiEvent &)> late;
    };

    FfiClient();
    Q_INVOKABLE void deliver(const QByteArray &bytes);
    void dispatch(proto::FfiEvent &event);
    void resume(const std::shared_ptr<Pending> &pending);

    QHash<quint64, std::shared_ptr<Pending>> m_pending;
    // Requests that timed out, by async id, with what to do should their answer still come.
    QHash<quint64, std::function<void(proto::FfiEvent &)>> m_late;
    QHash<quint64, std::function<void(proto::FfiEvent &)>> m_listeners;

    friend class HandleEvents;
    friend void onLibraryEvent(const uint8_t *, size_t);
};

class FfiClient::Callback
{
public:
    explicit Callback(std::shared_ptr<Pending> pending)
        : m_pending(std::move(pending))
    {
    }
    [[nodiscard]] bool await_ready() const noexcept
    {
        return m_pending->event.has_value() || m_pending->abandoned || m_pending->timedOutAfter.count() > 0;
    }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_pending->waiter = waiter; }
    proto::FfiEvent await_resume();

private:
    std::shared_ptr<Pending> m_pending;
};

class FfiClient::HandleEvents
{
public:
    HandleEvents(std::shared_ptr<FfiClient> client, quint64 handle);
    ~HandleEvents();
    HandleEvents(const HandleEvents &) = delete;
    HandleEvents &operator=(const HandleEvents &) = delete;

    class Next;
    // The next event; throws RoomError once the stream was failed (see fail()).
    [[nodiscard]] Next next();
    // Wakes a pending next() with an error, for instance when the room goes away.
    void fail(const QString &reason);

private:
    struct State
    {
        std::deque<proto::FfiEvent> queue;
        std::coroutine_handle<> waiter;
        std::optional<QString> failure;
    };
    std::shared_ptr<FfiClient> m_client;
    quint64 m_handle;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class FfiClient::HandleEvents::Next
{
public:
    explicit Next(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    [[nodiscard]] bool await_ready() const noexcept { return !m_state->queue.empty() || m_state->failure; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    proto::FfiEvent await_resume();

private:
    std::shared_ptr<State> m_state;
};

} // namespace lk
