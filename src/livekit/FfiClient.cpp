/*
 * Bridges the library's single C callback, which carries no context, to one FfiClient on the main
 * thread, and turns requests and their asynchronous answers into coroutine awaitables. request()
 * serializes a protobuf request, parses the reply and frees its buffer handle. Events arrive on a
 * library thread through onLibraryEvent, are copied there and queued to deliver() on the main
 * thread. dispatch() then routes each event: one carrying an object handle goes to the listener
 * registered for that handle. An answer carrying an async id resumes the Pending created by
 * callback(), or, after a time-out, goes to its late handler. HandleEvents puts a queue over
 * listen() so that a coroutine can await one event at a time.
 */
#include "FfiClient.h"

#include "Room.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <cstdlib>
#include <mutex>

// The header shipped with the library declares only part of its C interface; these are the exported symbols.
extern "C" {
void livekit_ffi_initialize(void (*callback)(const uint8_t *data, size_t len), bool captureLogs, const char *sdk,
                            const char *sdkVersion);
uint64_t livekit_ffi_request(const uint8_t *data, size_t len, const uint8_t **response, size_t *responseLen);
bool livekit_ffi_drop_handle(uint64_t handle);
void livekit_ffi_dispose(void);
}

namespace lk {

namespace {

// The library's callback carries no context pointer, so the receiver has to be reachable from here.
QBasicMutex receiverMutex;
// Set by the constructor and cleared by the destructor under receiverMutex, so a library thread
// posts nothing once the destructor has cleared it.
FfiClient *receiver = nullptr;
// Weak, so the client dies with its last owner and the next acquire() makes a new one, while the
// library itself is initialised only once.
std::weak_ptr<FfiClient> sharedClient;
std::once_flag libraryInitialised;

quint64 asyncIdOf(const proto::FfiEvent &event)
{
    // Reads the answer generically: whichever member of the message oneof is set counts if it is a
    // message with a uint64 field named async_id. New answer types therefore need no case here.
    // Events without such a field give 0, which dispatch() treats as no answer.
    static const auto *oneof = proto::FfiEvent::descriptor()->FindOneofByName("message");
    const auto *reflection = event.GetReflection();
    const auto *field = reflection->GetOneofFieldDescriptor(event, oneof);
    if (!field || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
        return 0;
    const auto &message = reflection->GetMessage(event, field);
    const auto *idField = message.GetDescriptor()->FindFieldByName("async_id");
    if (!idField || idField->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_UINT64)
        return 0;
    return message.GetReflection()->GetUInt64(message, idField);
}

// The object an event is about, for events that are not answers to a request.
quint64 handleOf(const proto::FfiEvent &event)
{
    switch (event.message_case()) {
    case proto::FfiEvent::kRoomEvent:
        return event.room_event().room_handle();
    case proto::FfiEvent::kRpcMethodInvocation:
        return event.rpc_method_invocation().local_participant_handle();
    case proto::FfiEvent::kTextStreamReaderEvent:
        return event.text_stream_reader_event().reader_handle();
    case proto::FfiEvent::kByteStreamReaderEvent:
        return event.byte_stream_reader_event().reader_handle();
    case proto::FfiEvent::kAudioStreamEvent:
        return event.audio_stream_event().stream_handle();
    default:
        // 0 means the event names no object; dispatch() then looks for an async id instead.
        return 0;
    }
}

} // namespace

// Runs on a library thread: copy the bytes and hand them to the main thread, nothing else.
void onLibraryEvent(const uint8_t *data, size_t len)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(len));
    QMutexLocker lock(&receiverMutex);
    if (FfiClient *target = receiver) {
        // Queued, so deliver() runs on the main thread where the client lives, not on the
        // library's thread; the copied bytes move into the lambda.
        QMetaObject::invokeMethod(
            target, [target, bytes = std::move(bytes)] { target->deliver(bytes); }, Qt::QueuedConnection);
    }
}

std::shared_ptr<FfiClient> FfiClient::acquire()
{
    if (auto client = sharedClient.lock())
        return client;
    // Plain new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<FfiClient> client(new FfiClient);
    sharedClient = client;
    return client;
}

FfiClient::FfiClient()
{
    {
        QMutexLocker lock(&receiverMutex);
        receiver = this;
    }
    // A client created after the first one died does not initialise the library again, but it
    // still becomes the receiver above.
    std::call_once(libraryInitialised, [] {
        livekit_ffi_initialize(&onLibraryEvent, false, "pello", "0.1");
        // Closes the rooms still open and stops the library's threads while the main thread is intact:
        // from an atexit handler the library panics, as its thread-locals are already gone by then.
        qAddPostRoutine([] { livekit_ffi_dispose(); });
    });
}

FfiClient::~FfiClient()
{
    {
        QMutexLocker lock(&receiverMutex);
        receiver = nullptr;
    }
    // Nothing will answer these any more; their coroutines resume with an error.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &entry : pending) {
        // abandoned makes await_ready() true for any later co_await, and await_resume() then
        // throws because no event was stored.
        entry->abandoned = true;
        resume(entry);
    }
}

proto::FfiResponse FfiClient::request(const proto::FfiRequest &request)
{
    std::string bytes;
    // Partial serialization, so proto2 required fields left unset do not block the request.
    request.SerializePartialToString(&bytes);
    const uint8_t *data = nullptr;
    size_t len = 0;
    const uint64_t handle =
        livekit_ffi_request(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &data, &len);
    // Handle 0 or no data means the library refused the request; the error names the request's
    // oneof field, such as connect.
    if (handle == 0 || !data) {
        throw RoomError(QStringLiteral("LiveKit rejected the %1 request")
                            .arg(QString::fromStdString(
                                proto::FfiRequest::descriptor()->FindFieldByNumber(request.message_case())->name())));
    }
    proto::FfiResponse response;
    const bool parsed = response.ParsePartialFromArray(data, int(len));
    // The response handle is released whether or not parsing worked.
    livekit_ffi_drop_handle(handle);
    if (!parsed)
        throw RoomError(QStringLiteral("undecodable response from LiveKit"));
    return response;
}

void FfiClient::dropHandle(quint64 handle)
{
    // 0 stands for "no handle" throughout, so callers can pass members that were never set.
    if (handle != 0)
        livekit_ffi_drop_handle(handle);
}

FfiClient::Callback FfiClient::callback(quint64 asyncId, std::chrono::milliseconds timeout,
                                        std::function<void(proto::FfiEvent &)> late)
{
    auto pending = std::make_shared<Pending>();
    pending->late = std::move(late);
    m_pending.insert(asyncId, pending);
    // The timer holds only a weak reference, so the Pending of a request that was answered and
    // consumed is freed without waiting for the timer.
    const std::weak_ptr<Pending> weak = pending;
    QTimer::singleShot(timeout, this, [this, asyncId, weak, timeout] {
        const std::shared_ptr<Pending> waiting = weak.lock();
        // Compared by pointer, so an entry inserted later under the same async id is not timed out
        // by this timer.
        if (!waiting || m_pending.value(asyncId) != waiting)
            return; // answered meanwhile
        m_pending.remove(asyncId);
        // late moves to m_late only on a time-out; an answer that arrives in time goes to the
        // awaiting coroutine and late is never called.
        if (waiting->late)
            m_late.insert(asyncId, std::move(waiting->late));
        // A non-zero timedOutAfter with no event stored is what await_resume() turns into the
        // TimedOut error.
        waiting->timedOutAfter = timeout;
        resume(waiting);
    });
    return Callback(pending);
}

void FfiClient::listen(quint64 handle, std::function<void(proto::FfiEvent &)> listener)
{
    m_listeners.insert(handle, std::move(listener));
}

void FfiClient::unlisten(quint64 handle)
{
    m_listeners.remove(handle);
}

void FfiClient::deliver(const QByteArray &bytes)
{
    proto::FfiEvent event;
    // proto2 with required fields: a field the library leaves out must not reject the whole event.
    if (!event.ParsePartialFromArray(bytes.constData(), int(bytes.size()))) {
        qCWarning(lcLiveKit) << "undecodable event from LiveKit," << bytes.size() << "bytes";
        return;
    }
    dispatch(event);
}

void FfiClient::dispatch(proto::FfiEvent &event)
{
    // Panics and log events end here and reach no listener or waiter.
    if (event.has_panic()) {
        qCCritical(lcLiveKit) << "LiveKit panicked:" << QString::fromStdString(event.panic().message());
        return;
    }
    if (event.has_logs())
        return;
    if (const quint64 handle = handleOf(event)) {
        // A copy: the listener may unlisten (and so destroy itself) while it runs.
        if (const auto listener = m_listeners.value(handle))
            listener(event);
        else if (event.has_audio_stream_event() && event.audio_stream_event().has_frame_received())
            dropHandle(event.audio_stream_event().frame_received().frame().handle().id());
        return;
    }
    if (const quint64 asyncId = asyncIdOf(event)) {
        // take() removes the entry, so a second answer with the same id finds nothing in
        // m_pending.
        if (const auto pending = m_pending.take(asyncId)) {
            // The event is stored before resuming, because the coroutine reads it in
            // await_resume().
            pending->event = std::move(event);
            resume(pending);
        } else if (const auto late = m_late.take(asyncId)) {
            qCDebug(lcLiveKit) << "an answer came after its request had timed out";
            late(event);
        }
    }
}

void FfiClient::resume(const std::shared_ptr<Pending> &pending)
{
    // The waiter is cleared before resuming, so resuming the same Pending again does nothing. With
    // no waiter yet, await_ready() sees the stored result instead.
    if (const auto waiter = std::exchange(pending->waiter, {}))
        waiter.resume();
}

proto::FfiEvent FfiClient::Callback::await_resume()
{
    // An event stored in time wins over the time-out flag.
    if (m_pending->timedOutAfter.count() > 0 && !m_pending->event) {
        throw RoomError(RoomError::Kind::TimedOut,
                        QStringLiteral("no answer from LiveKit within %1 ms").arg(m_pending->timedOutAfter.count()));
    }
    // Reached when the client was destroyed first, which marks the Pending abandoned without an
    // event.
    if (!m_pending->event)
        throw RoomError(QStringLiteral("LiveKit shut down before answering"));
    return std::move(*m_pending->event);
}

FfiClient::HandleEvents::HandleEvents(std::shared_ptr<FfiClient> client, quint64 handle)
    : m_client(std::move(client))
    , m_handle(handle)
{
    // The listener captures the shared State, so a Next still being awaited keeps it alive. Each
    // event is queued before the waiter is resumed, so the resumed await_resume() finds it.
    m_client->listen(m_handle, [state = m_state](proto::FfiEvent &event) {
        state->queue.push_back(std::move(event));
        if (const auto waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    });
}

FfiClient::HandleEvents::~HandleEvents()
{
    // Removing the listener destroys its lambda; the State lives on through any Next that still
    // holds it.
    m_client->unlisten(m_handle);
}

FfiClient::HandleEvents::Next FfiClient::HandleEvents::next()
{
    return Next(m_state);
}

void FfiClient::HandleEvents::fail(const QString &reason)
{
    // A failure makes every later next() ready at once. Queued events are still returned before
    // the error, as await_resume() checks the queue first.
    m_state->failure = reason;
    if (const auto waiter = std::exchange(m_state->waiter, {}))
        waiter.resume();
}

proto::FfiEvent FfiClient::HandleEvents::Next::await_resume()
{
    if (!m_state->queue.empty()) {
        proto::FfiEvent event = std::move(m_state->queue.front());
        m_state->queue.pop_front();
        return event;
    }
    // Reached only after fail(), since the listener always queues an event before resuming the
    // waiter.
    throw RoomError(*m_state->failure);
}

} // namespace lk
