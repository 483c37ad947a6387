/*
 * Implements Room on top of the library's message interface. It connects, tracks remote
 * participants and their attributes, plays each subscribed audio track, publishes the microphone,
 * handles RPC both ways, and opens text and byte streams. A session is a pair of handles, the room
 * and the local participant. connect() fills m_session and registers listeners for both with the
 * shared FfiClient, and detachSession() tears all of it down. connect, disconnect and a disconnect
 * event each bump m_attempt, so a coroutine resuming after a co_await can tell its work went
 * stale. Remote audio feeds both the speaker and the echo canceller's reference, and microphone
 * frames pass through that canceller before reaching the library.
 */
#include "LiveKitRoom.h"

#include "AudioDevices.h"
#include "EchoCanceller.h"
#include "FfiClient.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace lk {

namespace {

using Clock = std::chrono::steady_clock;

// Errors the library reports as text, not as RPC errors.
RoomError failure(const QString &what, const std::string &detail, RoomError::Kind kind = RoomError::Kind::Other)
{
    // An empty detail leaves just the summary, such as "sending text failed"; otherwise the result
    // reads "summary: detail".
    return RoomError(kind, detail.empty() ? what : what + QStringLiteral(": ") + QString::fromStdString(detail));
}

Attributes attributesOf(const google::protobuf::Map<std::string, std::string> &map)
{
    Attributes attributes;
    for (const auto &[key, value] : map)
        attributes.insert(QString::fromStdString(key), QString::fromStdString(value));
    return attributes;
}

Attributes attributesOf(const google::protobuf::RepeatedPtrField<proto::AttributesEntry> &entries)
{
    Attributes attributes;
    for (const auto &entry : entries)
        attributes.insert(QString::fromStdString(entry.key()), QString::fromStdString(entry.value()));
    return attributes;
}

// Keys already in the map get the new value; keys absent from attributes are left as they are.
void fillAttributes(google::protobuf::Map<std::string, std::string> *map, const Attributes &attributes)
{
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        (*map)[it.key().toStdString()] = it.value().toStdString();
}

ParticipantKind kindOf(proto::ParticipantKind kind)
{
    switch (kind) {
    case proto::PARTICIPANT_KIND_STANDARD:
        return ParticipantKind::Standard;
    case proto::PARTICIPANT_KIND_AGENT:
        return ParticipantKind::Agent;
    case proto::PARTICIPANT_KIND_INGRESS:
        return ParticipantKind::Ingress;
    case proto::PARTICIPANT_KIND_EGRESS:
        return ParticipantKind::Egress;
    case proto::PARTICIPANT_KIND_SIP:
        return ParticipantKind::Sip;
    default:
        // Kinds this code does not list map to Other.
        return ParticipantKind::Other;
    }
}

const char *stateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Disconnected:
        return "disconnected";
    case ConnectionState::Connecting:
        return "connecting";
    case ConnectionState::Connected:
        return "connected";
    case ConnectionState::Reconnecting:
        return "reconnecting";
    }
    // Reached only for a value outside the enum's named states.
    return "?";
}

QString reasonText(proto::DisconnectReason reason)
{
    // The enum's protobuf name in lower case, for instance CLIENT_INITIATED gives
    // client_initiated.
    return QString::fromStdString(proto::DisconnectReason_Name(reason)).toLower();
}

// Linear RMS of full scale, 0…1.
double rmsLevel(std::span<const qint16> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const qint16 s : samples)
        sum += double(s) * double(s);
    // Worked numbers: a steady ±32767 gives 1 and a steady ±16384 about 0.5. The min keeps a run
    // of -32768 from pushing the result just above 1.
    return std::min(1.0, std::sqrt(sum / double(samples.size())) / 32767.0);
}

// The level shown once frames stop: held for a frame's jitter, then falling with a 100 ms time constant.
double decayedLevel(double level, Clock::duration sinceLastFrame)
{
    constexpr auto hold = std::chrono::milliseconds(60);
    // Within 60 ms of the last frame the stored level is shown unchanged.
    if (sinceLastFrame <= hold)
        return level;
    const double ms = std::chrono::duration<double, std::milli>(sinceLastFrame - hold).count();
    // For example, 160 ms since the last frame leaves 100 ms past the hold, so a level of 0.5
    // shows as 0.5 × e^-1 ≈ 0.18.
    const double decayed = level * std::exp(-ms / 100.0);
    // Tiny values snap to 0 so the meter reaches silence instead of approaching it without end.
    return decayed < 0.001 ? 0.0 : decayed;
}

// Leaves a room nobody uses any more, without the room object (which may be gone).
QCoro::Task<> leaveRoom(std::shared_ptr<FfiClient> ffi, quint64 room, quint64 local, std::chrono::milliseconds timeout)
{
    // Any error, including a disconnect answer that times out, is only logged; both handles below
    // are dropped in every case.
    try {
        proto::FfiRequest request;
        request.mutable_disconnect()->set_room_handle(room);
        request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
        const quint64 id = ffi->request(request).disconnect().async_id();
        co_await ffi->callback(id, timeout);
    } catch (const RoomError &error) {
        qCDebug(lcLiveKit) << "leaving the room:" << error.message();
    }
    FfiClient::dropHandle(local);
    FfiClient::dropHandle(room);
}

// A connect whose caller is gone (destroyed, disconnected, timed out) still joined: leave that room again.
void abandonJoinedRoom(const std::shared_ptr<FfiClient> &ffi, const proto::ConnectCallback &callback,
                       std::chrono::milliseconds timeout)
{
    // A failed connect left no handles to release.
    if (!callback.has_result())
        return;
    const auto &result = callback.result();
    // The result hands over a handle for every present participant and publication; none is kept,
    // as in connect().
    for (const auto &present : result.participants()) {
        FfiClient::dropHandle(present.participant().handle().id());
        for (const auto &publication : present.publications())
            FfiClient::dropHandle(publication.handle().id());
    }
    // The library waits for this right after the connect callback, whatever we do with the room next.
    proto::FfiRequest ready;
    ready.mutable_ready_for_room_event()->set_room_handle(result.room().handle().id());
    try {
        ffi->request(ready);
    } catch (const RoomError &error) {
        qCDebug(lcLiveKit) << "abandoned room:" << error.message();
    }
    // The task is not awaited; leaveRoom holds its own shared_ptr to the client and needs nothing
    // from the caller.
    leaveRoom(ffi, result.room().handle().id(), result.local_participant().handle().id(), timeout);
}

// Takes back a microphone track whose publishing finished after it was no longer wanted.
QCoro::Task<> unpublishStale(std::shared_ptr<FfiClient> ffi, quint64 local, QString trackSid,
                             std::chrono::milliseconds timeout)
{
    try {
        proto::FfiRequest request;
        auto *unpublish = request.mutable_unpublish_track();
        unpublish->set_local_participant_handle(local);
        unpublish->set_track_sid(trackSid.toStdString());
        unpublish->set_stop_on_unpublish(true);
        const quint64 id = ffi->request(request).unpublish_track().async_id();
        const proto::FfiEvent event = co_await ffi->callback(id, timeout);
        // Failures are only logged, because nothing awaits this task.
        if (!event.unpublish_track().error().empty())
            qCWarning(lcLiveKit) << "a stale microphone track stays published:"
                                 << QString::fromStdString(event.unpublish_track().error());
    } catch (const RoomError &error) {
        qCWarning(lcLiveKit) << "a stale microphone track stays published:" << error.message();
    }
}

// Runs the handler for one incoming call and sends its answer.
QCoro::Task<> answerInvocation(std::shared_ptr<FfiClient> ffi, quint64 local, quint64 invocationId, RpcHandler handler,
                               RpcInvocation invocation)
{
    proto::FfiRequest request;
    auto *response = request.mutable_rpc_method_invocation_response();
    response->set_local_participant_handle(local);
    response->set_invocation_id(invocationId);
    // The error is kept outside the catch blocks so that one path below builds the answer for both
    // outcomes.
    std::optional<RoomError> error;
    try {
        // A method without a registered handler still gets an answer, carrying the error thrown
        // here.
        if (!handler)
            throw RoomError(QStringLiteral("Method not supported at destination"), 1400);
        const QString payload = co_await handler(invocation);
        response->set_payload(payload.toStdString());
    } catch (const RoomError &e) {
        error = e;
    } catch (const std::exception &e) {
        // Exceptions derived from std::exception also become error answers, so the caller gets an
        // answer instead of waiting out its timeout.
        error = RoomError(QString::fromUtf8(e.what()));
    }
    if (error) {
        // An application error unless the handler chose one of LiveKit's codes.
        response->mutable_error()->set_code(error->code() != 0 ? uint32_t(error->code()) : 1500u);
        response->mutable_error()->set_message(error->message().toStdString());
    }
    try {
        const auto answer = ffi->request(request);
        if (!answer.rpc_method_invocation_response().error().empty()) {
            qCWarning(lcLiveKit) << "answering" << invocation.method << "failed:"
                                 << QString::fromStdString(answer.rpc_method_invocation_response().error());
        }
    } catch (const RoomError &e) {
        // The room went away while the handler ran; the caller sees its own timeout.
        qCDebug(lcLiveKit) << "answering" << invocation.method << "failed:" << e.message();
    }
}

// Writes and the close are each a request on the writer handle whose answer is awaited; a library
// error becomes a RoomError carrying its description.
class FfiByteStreamWriter final : public ByteStreamWriter
{
public:
    FfiByteStreamWriter(std::shared_ptr<FfiClient> ffi, quint64 handle, std::chrono::milliseconds timeout)
        : m_ffi(std::move(ffi))
        , m_handle(handle)
        , m_timeout(timeout)
    {
    }
    // The writer owns its handle: it is released when the writer goes, whether or not close() ran.
    ~FfiByteStreamWriter() override { FfiClient::dropHandle(m_handle); }

    QCoro::Task<> write(QByteArray bytes) override
    {
        // A local copy of the client, so it stays alive across the co_await even if the writer is
        // destroyed meanwhile.
        auto ffi = m_ffi;
        proto::FfiRequest request;
        request.mutable_byte_stream_write()->set_writer_handle(m_handle);
        request.mutable_byte_stream_write()->set_bytes(bytes.constData(), size_t(bytes.size()));
        const quint64 id = ffi->request(request).byte_stream_write().async_id();
        const proto::FfiEvent event = co_await ffi->callback(id, m_timeout);
        if (event.byte_stream_writer_write().has_error())
            throw failure(QStringLiteral("writing the byte stream failed"),
                          event.byte_stream_writer_write().error().description());
    }

    QCoro::Task<> close() override
    {
        auto ffi = m_ffi;
        proto::FfiRequest request;
        request.mutable_byte_stream_close()->set_writer_handle(m_handle);
        const quint64 id = ffi->request(request).byte_stream_close().async_id();
        const proto::FfiEvent event = co_await ffi->callback(id, m_timeout);
        if (event.byte_stream_writer_close().has_error())
            throw failure(QStringLiteral("closing the byte stream failed"),
                          event.byte_stream_writer_close().error().description());
    }

private:
    std::shared_ptr<FfiClient> m_ffi;
    quint64 m_handle;
    std::chrono::milliseconds m_timeout;
};

} // namespace

// An incoming text stream's handle and its events; the room fails it when the session ends.
class TextStreamState
{
public:
    // Members initialise in declaration order: the ffi member copies the parameter before events
    // takes it by move.
    TextStreamState(std::shared_ptr<FfiClient> ffi, quint64 handle)
        : ffi(ffi)
        , handle(handle)
        , events(std::move(ffi), handle)
    {
    }
    // The handle is released in the body, before events unlistens it as the members are destroyed.
    ~TextStreamState() { FfiClient::dropHandle(handle); }

    std::shared_ptr<FfiClient> ffi;
    quint64 handle;
    FfiClient::HandleEvents events;
    bool reading = false;
};

namespace {

class FfiTextStreamReader final : public TextStreamReader
{
public:
    FfiTextStreamReader(std::shared_ptr<TextStreamState> state, TextStreamInfo info)
        : m_state(std::move(state))
        , m_info(std::move(info))
    {
    }

    [[nodiscard]] TextStreamInfo info() const override { return m_info; }

    QCoro::Task<QString> readAll() override
    {
        // Built on readIncremental(), so it uses up the one read the stream allows.
        QString text;
        co_await readIncremental([&text](const QString &chunk) { text += chunk; });
        co_return text;
    }

    QCoro::Task<> readIncremental(std::function<void(const QString &)> onChunk) override
    {
        // The state, not `this`: the reader may be released while a read is pending.
        const std::shared_ptr<TextStreamState> state = m_state;
        // Only one read per stream; the flag stays set after the read ends.
        if (std::exchange(state->reading, true))
            throw RoomError(QStringLiteral("the text stream was already read"));
        proto::FfiRequest request;
        request.mutable_text_read_incremental()->set_reader_handle(state->handle);
        // The request only starts the flow of reader events; its response is not used.
        state->ffi->request(request);
        for (;;) {
            // Throws once the room fails the stream in detachSession().
            const proto::FfiEvent event = co_await state->events.next();
            const auto &readerEvent = event.text_stream_reader_event();
            if (readerEvent.has_chunk_received()) {
                onChunk(QString::fromStdString(readerEvent.chunk_received().content()));
            } else if (readerEvent.has_eos()) {
                if (readerEvent.eos().has_error())
                    throw failure(QStringLiteral("the text stream failed"), readerEvent.eos().error().description());
                co_return;
            }
        }
    }

private:
    std::shared_ptr<TextStreamState> m_state;
    TextStreamInfo m_info;
};

} // namespace

// The published microphone. Owns its library handles.
struct LiveKitRoom::Microphone
{
    quint64 source = 0;
    quint64 track = 0;
    // Empty until the publish answer arrives; a switch-off unpublishes nothing while it is empty.
    QString trackSid;
    std::unique_ptr<MicrophoneCapture> capture;

    // Capture stops first, so no frame reaches captureFrame() for handles being released; the
    // track goes before the source it was made from.
    ~Microphone()
    {
        capture.reset();
        FfiClient::dropHandle(track);
        FfiClient::dropHandle(source);
    }
};

// One subscribed remote audio track as it plays.
struct LiveKitRoom::RemoteAudio
{
    QString identity;
    QString trackSid;
    quint64 track = 0;
    // Also the key in m_audio and the handle its listener is registered under.
    quint64 stream = 0;
    std::unique_ptr<AudioPlayer> player;
};

LiveKitRoom::LiveKitRoom(Timeouts timeouts, QObject *parent)
    : Room(parent)
    , m_ffi(FfiClient::acquire())
    , m_timeouts(timeouts)
{
}

LiveKitRoom::~LiveKitRoom()
{
    // notify is false, so the destructor emits no signals.
    const Session session = detachSession(QStringLiteral("client initiated"), false);
    if (session.room != 0)
        leaveRoom(m_ffi, session.room, session.local, m_timeouts.request);
}

QList<RemoteParticipant> LiveKitRoom::remoteParticipants() const
{
    QList<RemoteParticipant> participants = m_participants;
    const auto now = Clock::now();
    for (RemoteParticipant &participant : participants) {
        const auto last = m_lastAudio.constFind(participant.identity);
        // A participant never heard has no entry and shows 0; the others show their last frame's
        // level, decayed by the time since that frame.
        participant.audioLevel = last == m_lastAudio.cend() ? 0.0 : decayedLevel(participant.audioLevel, now - *last);
    }
    return participants;
}

void LiveKitRoom::setState(ConnectionState state)
{
    // Repeating the current state emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    qCDebug(lcLiveKit) << "room" << stateName(state);
    Q_EMIT connectionStateChanged(state);
}

QCoro::Task<> LiveKitRoom::connect(QString url, QString token)
{
    // self turns null if the room is destroyed during any co_await below, and the local ffi keeps
    // the client alive in that case.
    QPointer<LiveKitRoom> self(this);
    const std::shared_ptr<FfiClient> ffi = m_ffi;
    // A second connect while one is pending is refused, not queued.
    if (m_state == ConnectionState::Connecting)
        throw RoomError(QStringLiteral("already connecting"));
    // An existing session is left before the new one is joined.
    if (m_session.room != 0) {
        co_await disconnect();
        if (!self)
            co_return;
    }
    // Each connect takes a fresh number. disconnect() and a disconnect event bump m_attempt too,
    // so a mismatch after the co_await means this attempt was cancelled.
    const quint64 attempt = ++m_attempt;
    setState(ConnectionState::Connecting);

    proto::FfiRequest request;
    auto *connect = request.mutable_connect();
    connect->set_url(url.toStdString());
    connect->set_token(token.toStdString());
    connect->mutable_options()->set_auto_subscribe(true);
    const std::chrono::milliseconds leaveTimeout = m_timeouts.request;
    proto::FfiEvent event;
    try {
        const quint64 id = ffi->request(request).connect().async_id();
        // A join that completes after the time-out is left again at once.
        const auto leave = [weak = std::weak_ptr(ffi), leaveTimeout](proto::FfiEvent &late) {
            // A weak pointer, because the lambda is stored in the client's own m_late, where a
            // strong one would keep the client alive.
            if (const auto client = weak.lock())
                abandonJoinedRoom(client, late.connect(), leaveTimeout);
        };
        event = co_await ffi->callback(id, m_timeouts.connect, leave);
    } catch (const RoomError &error) {
        // Only the current attempt may reset the state, since a newer one has set its own.
        if (self && m_attempt == attempt)
            setState(ConnectionState::Disconnected);
        // A time-out keeps the TimedOut kind but gets a message about connecting.
        if (error.kind() == RoomError::Kind::TimedOut)
            throw RoomError(RoomError::Kind::TimedOut, QStringLiteral("connecting to the room timed out"));
        throw;
    }
    const auto &callback = event.connect();
    if (callback.has_error() || !callback.has_result()) {
        if (self && m_attempt == attempt)
            setState(ConnectionState::Disconnected);
        throw failure(QStringLiteral("could not connect to the room"), callback.error(),
                      RoomError::Kind::ConnectFailed);
    }

    if (!self || m_attempt != attempt) {
        // Destroyed or disconnected while connecting: leave the room nobody wants.
        abandonJoinedRoom(ffi, callback, leaveTimeout);
        if (!self)
            co_return;
        throw RoomError(QStringLiteral("the connection attempt was cancelled"));
    }

    const auto &result = callback.result();
    // The room and local-participant handles are kept as the session; everything else in the
    // result is released or copied.
    const Session session{result.room().handle().id(), result.local_participant().handle().id()};
    // Handles of participants already present, and of their publications, are released at once:
    // participants are tracked by identity, and tracks arrive through their own subscription
    // events.
    for (const auto &present : result.participants()) {
        FfiClient::dropHandle(present.participant().handle().id());
        for (const auto &publication : present.publications())
            FfiClient::dropHandle(publication.handle().id());
    }
    // The library waits for this right after the connect callback, whatever we do with the room next.
    proto::FfiRequest ready;
    ready.mutable_ready_for_room_event()->set_room_handle(session.room);

    // Session and listeners are in place before the ready request, so the events that follow it
    // find onRoomEvent().
    m_session = session;
    m_localIdentity = QString::fromStdString(result.local_participant().info().identity());
    // These lambdas capture this; detachSession() unlistens both before the session is forgotten.
    ffi->listen(session.room, [this](proto::FfiEvent &e) { onRoomEvent(e); });
    ffi->listen(session.local, [this](proto::FfiEvent &e) { onLocalParticipantEvent(e); });
    ffi->request(ready);

    // addParticipant() emits nothing, so participants present at the join arrive without
    // participantConnected.
    for (const auto &present : result.participants())
        addParticipant(present.participant().info());
    qCInfo(lcLiveKit) << "connected to room" << QString::fromStdString(result.room().info().name()) << "as"
                      << m_localIdentity << "with" << m_participants.size() << "others";
    // Registrations belonged to the previous local participant; every stored handler is registered
    // again with the new one.
    m_registeredRpc.clear();
    for (auto it = m_rpcHandlers.cbegin(); it != m_rpcHandlers.cend(); ++it)
        registerWithRoom(it.key());
    setState(ConnectionState::Connected);
}

QCoro::Task<> LiveKitRoom::disconnect()
{
    const std::shared_ptr<FfiClient> ffi = m_ffi;
    // Bumping the attempt cancels a connect still waiting for its answer.
    ++m_attempt;
    const Session session = detachSession(QStringLiteral("client initiated"), true);
    if (session.room != 0)
        co_await leaveRoom(ffi, session.room, session.local, m_timeouts.request);
}

LiveKitRoom::Session LiveKitRoom::detachSession(const QString &reason, bool notify)
{
    // The session is taken out first, so later steps and any call made meanwhile see no session.
    const Session session = std::exchange(m_session, {});
    const bool wasActive = m_state != ConnectionState::Disconnected;
    // With no session there are no listeners to remove.
    if (session.room != 0) {
        m_ffi->unlisten(session.room);
        m_ffi->unlisten(session.local);
    }
    // A pending setMicrophoneEnabled() may still hold the microphone; the capture must stop now.
    if (const auto mic = std::exchange(m_mic, {}))
        mic->capture.reset();
    // closeAudio() erases from m_audio, so the loop keeps taking the first entry until the map is
    // empty.
    while (!m_audio.empty())
        closeAudio(m_audio.begin()->first);
    // Readers still awaiting next() wake with an error; streams already released are skipped.
    for (const auto &weak : std::exchange(m_openStreams, {})) {
        if (const auto stream = weak.lock())
            stream->events.fail(QStringLiteral("the room was disconnected"));
    }
    // Emptied before the signals go out, which are emitted per identity from the saved list.
    const QList<RemoteParticipant> gone = std::exchange(m_participants, {});
    m_lastAudio.clear();
    m_registeredRpc.clear();
    // Set directly, not through setState(), so the change signal goes out only when notify allows
    // it below.
    m_state = ConnectionState::Disconnected;
    // A room that was already disconnected emits nothing, as with a second disconnect().
    if (notify && wasActive) {
        qCInfo(lcLiveKit) << "disconnected:" << reason;
        for (const RemoteParticipant &participant : gone)
            Q_EMIT participantDisconnected(participant.identity);
        Q_EMIT connectionStateChanged(ConnectionState::Disconnected);
        Q_EMIT disconnected(reason);
    }
    return session;
}

void LiveKitRoom::onRoomEvent(proto::FfiEvent &event)
{
    const auto &room = event.room_event();
    switch (room.message_case()) {
    case proto::RoomEvent::kParticipantConnected: {
        const auto &owned = room.participant_connected().info();
        // Only the info is kept; the participant handle is released at once.
        FfiClient::dropHandle(owned.handle().id());
        addParticipant(owned.info());
        Q_EMIT participantConnected(QString::fromStdString(owned.info().identity()));
        break;
    }
    case proto::RoomEvent::kParticipantDisconnected: {
        const QString identity = QString::fromStdString(room.participant_disconnected().participant_identity());
        m_participants.removeIf([&](const RemoteParticipant &p) { return p.identity == identity; });
        m_lastAudio.remove(identity);
        // Stream ids are gathered first, because closeAudio() erases from m_audio and would break
        // the range loop.
        std::vector<quint64> streams;
        for (const auto &[stream, audio] : m_audio) {
            if (audio->identity == identity)
                streams.push_back(stream);
        }
        for (const quint64 stream : streams)
            closeAudio(stream);
        Q_EMIT participantDisconnected(identity);
        break;
    }
    case proto::RoomEvent::kTrackPublished:
        // Publications are not tracked; audio arrives through the subscription event.
        FfiClient::dropHandle(room.track_published().publication().handle().id());
        break;
    case proto::RoomEvent::kTrackSubscribed: {
        const auto &subscribed = room.track_subscribed();
        // Only audio is played; the handles of other tracks are released.
        if (subscribed.track().info().kind() == proto::KIND_AUDIO)
            subscribeAudio(QString::fromStdString(subscribed.participant_identity()), subscribed.track());
        else
            FfiClient::dropHandle(subscribed.track().handle().id());
        break;
    }
    case proto::RoomEvent::kTrackUnsubscribed: {
        const QString sid = QString::fromStdString(room.track_unsubscribed().track_sid());
        // Matched by track sid, as the event does not carry the stream handle.
        const auto it = std::find_if(m_audio.begin(), m_audio.end(),
                                     [&](const auto &entry) { return entry.second->trackSid == sid; });
        if (it != m_audio.end())
            closeAudio(it->first);
        break;
    }
    case proto::RoomEvent::kParticipantAttributesChanged: {
        const auto &changed = room.participant_attributes_changed();
        updateAttributes(QString::fromStdString(changed.participant_identity()), attributesOf(changed.attributes()));
        break;
    }
    case proto::RoomEvent::kParticipantsUpdated:
        // This version of the library reports attribute changes of others here, not as the event above.
        for (const auto &info : room.participants_updated().participants())
            updateAttributes(QString::fromStdString(info.identity()), attributesOf(info.attributes()));
        break;
    case proto::RoomEvent::kDataPacketReceived: {
        const auto &packet = room.data_packet_received();
        if (!packet.has_user())
            break;
        const auto &buffer = packet.user().data();
        // The bytes are copied out of the library's buffer by address and length before its handle
        // is released below.
        const QByteArray data(reinterpret_cast<const char *>(buffer.data().data_ptr()),
                              qsizetype(buffer.data().data_len()));
        FfiClient::dropHandle(buffer.handle().id());
        Q_EMIT dataReceived(data, QString::fromStdString(packet.user().topic()),
                            QString::fromStdString(packet.participant_identity()));
        break;
    }
    case proto::RoomEvent::kTextStreamOpened:
        openTextStream(room.text_stream_opened());
        break;
    case proto::RoomEvent::kByteStreamOpened:
        // Nothing reads incoming byte streams.
        FfiClient::dropHandle(room.byte_stream_opened().reader().handle().id());
        break;
    case proto::RoomEvent::kLocalTrackRepublished: {
        // A reconnect that had to join the room afresh publishes the microphone again under a new id;
        // switching it off must name that one, or the old id is not found and the new publication stays.
        const auto &republished = room.local_track_republished();
        // The new publication handle is not kept; only the sid matters here.
        FfiClient::dropHandle(republished.publication_handle());
        if (m_mic && m_mic->trackSid == QString::fromStdString(republished.previous_sid())) {
            qCInfo(lcLiveKit) << "the microphone was published again after a reconnect";
            m_mic->trackSid = QString::fromStdString(republished.info().sid());
        }
        break;
    }
    case proto::RoomEvent::kReconnecting:
        // Reconnecting is entered only from Connected, and Connected again only from Reconnecting,
        // so a stray event cannot change a room that is connecting or disconnected.
        if (m_state == ConnectionState::Connected)
            setState(ConnectionState::Reconnecting);
        break;
    case proto::RoomEvent::kReconnected:
        if (m_state == ConnectionState::Reconnecting)
            setState(ConnectionState::Connected);
        break;
    case proto::RoomEvent::kDisconnected:
    // End of stream without a disconnect message is reported as "connection closed".
    case proto::RoomEvent::kEos: {
        const QString reason =
            room.has_disconnected() ? reasonText(room.disconnected().reason()) : QStringLiteral("connection closed");
        // Bumping the attempt makes a connect still pending treat itself as cancelled.
        ++m_attempt;
        const Session session = detachSession(reason, true);
        // The room has already ended on the library side, so the handles are released directly
        // instead of going through leaveRoom.
        FfiClient::dropHandle(session.local);
        FfiClient::dropHandle(session.room);
        break;
    }
    default:
        break;
    }
}

void LiveKitRoom::onLocalParticipantEvent(proto::FfiEvent &event)
{
    // RPC invocations are the only events handled for the local participant.
    if (!event.has_rpc_method_invocation())
        return;
    const auto &call = event.rpc_method_invocation();
    RpcInvocation invocation{QString::fromStdString(call.request_id()), QString::fromStdString(call.caller_identity()),
                             QString::fromStdString(call.method()), QString::fromStdString(call.payload()),
                             std::chrono::milliseconds(call.response_timeout_ms())};
    // An unknown method gives an empty handler, which answerInvocation turns into an error answer.
    RpcHandler handler = m_rpcHandlers.value(invocation.method);
    // Not awaited, so other events keep being handled while the handler runs.
    answerInvocation(m_ffi, m_session.local, call.invocation_id(), std::move(handler), std::move(invocation));
}

void LiveKitRoom::addParticipant(const proto::ParticipantInfo &info)
{
    const QString identity = QString::fromStdString(info.identity());
    RemoteParticipant participant{identity, kindOf(info.kind()), attributesOf(info.attributes()), 0.0};
    const auto existing = std::find_if(m_participants.begin(), m_participants.end(),
                                       [&](const RemoteParticipant &p) { return p.identity == identity; });
    // An identity seen again replaces the stored entry, which also resets its audio level to 0.
    if (existing != m_participants.end())
        *existing = participant;
    else
        m_participants.append(participant);
}

void LiveKitRoom::updateAttributes(const QString &identity, const Attributes &attributes)
{
    const auto participant = std::find_if(m_participants.begin(), m_participants.end(),
                                          [&](const RemoteParticipant &p) { return p.identity == identity; });
    // Unknown identities and unchanged attribute sets emit nothing.
    if (participant == m_participants.end() || participant->attributes == attributes)
        return;
    // Changed or added keys with their new value, removed ones with an empty value.
    Attributes changed;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        // Old {a:1, b:2} and new {a:1, b:3, c:""} give changed {b:3, c:""}. The contains() check
        // catches a new key whose value is empty, which the value comparison alone would miss.
        if (participant->attributes.value(it.key()) != it.value() || !participant->attributes.contains(it.key()))
            changed.insert(it.key(), it.value());
    }
    for (auto it = participant->attributes.cbegin(); it != participant->attributes.cend(); ++it) {
        // Old {a:1, b:2} and new {a:1} add b with an empty value.
        if (!attributes.contains(it.key()))
            changed.insert(it.key(), QString());
    }
    participant->attributes = attributes;
    Q_EMIT participantAttributesChanged(identity, attributes, changed);
}

void LiveKitRoom::openTextStream(const proto::TextStreamOpened &opened)
{
    const auto &owned = opened.reader();
    const QString topic = QString::fromStdString(owned.info().topic());
    const TextStreamHandler handler = m_textHandlers.value(topic);
    // Streams on a topic without a handler are released unread.
    if (!handler) {
        FfiClient::dropHandle(owned.handle().id());
        return;
    }
    auto state = std::make_shared<TextStreamState>(m_ffi, owned.handle().id());
    // Expired entries are pruned on each open, so the list holds only streams that are still
    // alive.
    m_openStreams.removeIf([](const std::weak_ptr<TextStreamState> &weak) { return weak.expired(); });
    m_openStreams.append(state);
    TextStreamInfo info{QString::fromStdString(owned.info().stream_id()), topic,
                        attributesOf(owned.info().attributes()), QString::fromStdString(opened.participant_identity())};
    // The room keeps only a weak reference; the reader given to the handler owns the state.
    handler(std::make_shared<FfiTextStreamReader>(std::move(state), std::move(info)));
}

void LiveKitRoom::subscribeAudio(const QString &identity, const proto::OwnedTrack &track)
{
    auto audio = std::make_unique<RemoteAudio>();
    audio->identity = identity;
    audio->trackSid = QString::fromStdString(track.info().sid());
    audio->track = track.handle().id();
    proto::FfiRequest request;
    auto *stream = request.mutable_new_audio_stream();
    stream->set_track_handle(audio->track);
    stream->set_type(proto::AUDIO_STREAM_NATIVE);
    // Asks for 48 kHz mono whatever the track carries, matching the player and the echo canceller.
    stream->set_sample_rate(MicrophoneCapture::sampleRate);
    stream->set_num_channels(1);
    try {
        audio->stream = m_ffi->request(request).new_audio_stream().stream().handle().id();
    } catch (const RoomError &error) {
        qCWarning(lcLiveKit) << "cannot play the audio of" << identity << ":" << error.message();
        // On failure the track handle is released and nothing is recorded for the track.
        FfiClient::dropHandle(audio->track);
        return;
    }
    audio->player = std::make_unique<AudioPlayer>(MicrophoneCapture::sampleRate, 1);
    const quint64 handle = audio->stream;
    // Frames and the end of this track arrive on the stream handle.
    m_ffi->listen(handle, [this, handle](proto::FfiEvent &e) { onAudioEvent(handle, e); });
    m_audio.emplace(handle, std::move(audio));
}

void LiveKitRoom::onAudioEvent(quint64 stream, proto::FfiEvent &event)
{
    const auto &audioEvent = event.audio_stream_event();
    if (audioEvent.has_eos()) {
        closeAudio(stream);
        return;
    }
    if (!audioEvent.has_frame_received())
        return;
    const auto &frame = audioEvent.frame_received().frame();
    const auto it = m_audio.find(stream);
    // A frame for a stream already closed is not played, but its buffer is still released below.
    if (it != m_audio.end()) {
        const auto &info = frame.info();
        // The span points into the library's frame buffer, which stays valid until its handle is
        // released at the end.
        const std::span<const qint16> samples(reinterpret_cast<const qint16 *>(info.data_ptr()),
                                              size_t(info.samples_per_channel()) * info.num_channels());
        it->second->player->play(samples);
        // The same samples become the echo reference, so the microphone path can remove what the
        // speaker plays.
        echo().processPlayback(samples);
        const QString &identity = it->second->identity;
        for (RemoteParticipant &participant : m_participants) {
            if (participant.identity == identity)
                participant.audioLevel = rmsLevel(samples);
        }
        // Timestamp of the latest frame, from which remoteParticipants() decays the level.
        m_lastAudio.insert(identity, Clock::now());
    }
    FfiClient::dropHandle(frame.handle().id());
}

void LiveKitRoom::closeAudio(quint64 stream)
{
    const auto it = m_audio.find(stream);
    if (it == m_audio.end())
        return;
    m_ffi->unlisten(stream);
    FfiClient::dropHandle(it->second->stream);
    FfiClient::dropHandle(it->second->track);
    m_audio.erase(it);
}

QCoro::Task<bool> LiveKitRoom::setMicrophoneEnabled(bool enabled)
{
    QPointer<LiveKitRoom> self(this);
    const std::shared_ptr<FfiClient> ffi = m_ffi;
    if (!enabled) {
        // m_mic is cleared first, so a publish still pending sees the switch-off when it resumes.
        const std::shared_ptr<Microphone> mic = std::exchange(m_mic, {});
        if (!mic)
            co_return false;
        mic->capture.reset();
        // Nothing to unpublish without a session or while the publish is still pending; that
        // publish takes its own track back.
        if (m_session.local != 0 && !mic->trackSid.isEmpty()) {
            proto::FfiRequest request;
            auto *unpublish = request.mutable_unpublish_track();
            unpublish->set_local_participant_handle(m_session.local);
            unpublish->set_track_sid(mic->trackSid.toStdString());
            unpublish->set_stop_on_unpublish(true);
            const quint64 id = ffi->request(request).unpublish_track().async_id();
            const proto::FfiEvent event = co_await ffi->callback(id, m_timeouts.request);
            if (!event.unpublish_track().error().empty())
                throw failure(QStringLiteral("could not unpublish the microphone"), event.unpublish_track().error());
        }
        co_return false;
    }
    // Enabling twice does nothing and reports the microphone as on.
    if (m_mic)
        co_return true;
    if (m_state != ConnectionState::Connected)
        throw RoomError(RoomError::Kind::NotConnected, QStringLiteral("cannot publish the microphone: not connected"));

    auto mic = std::make_shared<Microphone>();
    // The device first: without one there is nothing to publish. Frames captured before the track is
    // published are dropped by the source.
    mic->capture = std::make_unique<MicrophoneCapture>([this](std::span<const qint16> s) { captureFrame(s); });

    proto::FfiRequest sourceRequest;
    auto *source = sourceRequest.mutable_new_audio_source();
    source->set_type(proto::AUDIO_SOURCE_NATIVE);
    // The frames arrive already processed (echo, noise, gain: captureFrame); the source must not do it again.
    source->mutable_options()->set_echo_cancellation(false);
    source->mutable_options()->set_noise_suppression(false);
    source->mutable_options()->set_auto_gain_control(false);
    source->set_sample_rate(MicrophoneCapture::sampleRate);
    source->set_num_channels(1);
    source->set_queue_size_ms(200);
    // A failing step throws; mic is not yet in m_mic, so its destructor releases what was already
    // made.
    mic->source = ffi->request(sourceRequest).new_audio_source().source().handle().id();

    proto::FfiRequest trackRequest;
    trackRequest.mutable_create_audio_track()->set_name("microphone");
    trackRequest.mutable_create_audio_track()->set_source_handle(mic->source);
    mic->track = ffi->request(trackRequest).create_audio_track().track().handle().id();
    // Stored before the publish is awaited, so a switch-off or disconnect during the wait shows up
    // as m_mic no longer being mic.
    m_mic = mic;

    proto::FfiRequest publishRequest;
    auto *publish = publishRequest.mutable_publish_track();
    publish->set_local_participant_handle(m_session.local);
    publish->set_track_handle(mic->track);
    publish->mutable_options()->set_source(proto::SOURCE_MICROPHONE);
    // The local handle at publish time, used later to tell whether the same session still runs.
    const quint64 local = m_session.local;
    const std::chrono::milliseconds timeout = m_timeouts.request;
    // A publication that is no longer wanted when it completes is taken back at once: left alone, it
    // would stay on the server as a live microphone nobody switches off.
    const auto takeBack = [weak = std::weak_ptr(ffi), local, timeout](const proto::PublishTrackCallback &late) {
        const auto client = weak.lock();
        if (client && late.has_publication())
            unpublishStale(client, local, QString::fromStdString(late.publication().info().sid()), timeout);
    };
    proto::FfiEvent event;
    try {
        const quint64 id = ffi->request(publishRequest).publish_track().async_id();
        // A late answer releases the publication handle and, when a publication was made,
        // unpublishes it.
        event = co_await ffi->callback(id, timeout, [takeBack](proto::FfiEvent &late) {
            if (late.publish_track().has_publication())
                FfiClient::dropHandle(late.publish_track().publication().handle().id());
            takeBack(late.publish_track());
        });
    } catch (const RoomError &) {
        // Cleared only if nothing replaced it meanwhile.
        if (self && m_mic == mic)
            m_mic.reset();
        throw;
    }
    const auto &published = event.publish_track();
    if (published.has_publication())
        FfiClient::dropHandle(published.publication().handle().id());
    // Reached when the room was destroyed or m_mic changed. The publication is taken back only
    // while the same session runs, because a session that ended took the track with it.
    if (!self || m_mic != mic) {
        // Switched off or disconnected meanwhile. A session that ended took the track with it; in a session
        // that goes on, the switch-off found nothing to unpublish yet.
        if (self && m_session.local == local)
            takeBack(published);
        co_return false;
    }
    // An answer without a publication is a failure; m_mic is cleared so a later call can try
    // again.
    if (!published.has_publication()) {
        m_mic.reset();
        throw failure(QStringLiteral("could not publish the microphone"), published.error());
    }
    // The sid is what a later switch-off and a republish event match on.
    mic->trackSid = QString::fromStdString(published.publication().info().sid());
    co_return true;
}

void LiveKitRoom::setMicrophoneRenderer(AudioRenderer renderer)
{
    m_micRenderer = std::move(renderer);
}

EchoCanceller &LiveKitRoom::echo()
{
    // Created on first use by either remote audio or the microphone, so one processor sees both
    // directions.
    if (!m_echo)
        m_echo = std::make_unique<EchoCanceller>(m_ffi, MicrophoneCapture::sampleRate);
    return *m_echo;
}

void LiveKitRoom::captureFrame(std::span<const qint16> samples)
{
    // The renderer gets every raw frame, even while nothing is published.
    if (m_micRenderer)
        m_micRenderer(samples);
    // Nothing is sent before the source exists or after the microphone is gone.
    if (!m_mic || m_mic->source == 0)
        return;
    // The level meter hears the raw voice; the room gets it without the agent's echo.
    std::array<qint16, MicrophoneCapture::samplesPerFrame> cleaned{};
    std::span<const qint16> frame = samples;
    // Only full 480-sample frames are cleaned. The copy is needed because the input is read-only
    // and the processor works in place; other sizes go out unprocessed.
    if (samples.size() == cleaned.size()) {
        std::copy(samples.begin(), samples.end(), cleaned.begin());
        echo().processCapture(cleaned);
        frame = cleaned;
    }
    proto::FfiRequest request;
    auto *capture = request.mutable_capture_audio_frame();
    capture->set_source_handle(m_mic->source);
    // The library copies the samples during the call.
    auto *buffer = capture->mutable_buffer();
    buffer->set_data_ptr(reinterpret_cast<quint64>(frame.data()));
    buffer->set_num_channels(1);
    buffer->set_sample_rate(MicrophoneCapture::sampleRate);
    buffer->set_samples_per_channel(uint32_t(frame.size()));
    try {
        // A rejected frame is only logged, and capture goes on with the next frame.
        m_ffi->request(request);
    } catch (const RoomError &error) {
        qCDebug(lcLiveKit) << "dropped a microphone frame:" << error.message();
    }
}

QCoro::Task<QString> LiveKitRoom::performRpc(QString destinationIdentity, QString method, QString payload,
                                             std::chrono::milliseconds responseTimeout,
                                             std::chrono::milliseconds maxRoundTripLatency)
{
    const std::shared_ptr<FfiClient> ffi = m_ffi;
    if (m_session.local == 0)
        throw RoomError(RoomError::Kind::NotConnected, QStringLiteral("cannot call %1: not connected").arg(method));
    proto::FfiRequest request;
    auto *rpc = request.mutable_perform_rpc();
    rpc->set_local_participant_handle(m_session.local);
    rpc->set_destination_identity(destinationIdentity.toStdString());
    rpc->set_method(method.toStdString());
    rpc->set_payload(payload.toStdString());
    rpc->set_response_timeout_ms(uint32_t(responseTimeout.count()));
    rpc->set_max_round_trip_latency_ms(uint32_t(maxRoundTripLatency.count()));
    const quint64 id = ffi->request(request).perform_rpc().async_id();
    // The library ends the call itself after the response timeout; this only guards against it never doing so.
    const proto::FfiEvent event =
        co_await ffi->callback(id, responseTimeout + maxRoundTripLatency + m_timeouts.request);
    const auto &answer = event.perform_rpc();
    // The library's error code is kept on the RoomError, so callers can tell its codes apart.
    if (answer.has_error())
        throw RoomError(QString::fromStdString(answer.error().message()), int(answer.error().code()));
    co_return QString::fromStdString(answer.payload());
}

void LiveKitRoom::registerRpcMethod(QString method, RpcHandler handler)
{
    // Stored handlers outlive the session; connect() registers them all again.
    m_rpcHandlers.insert(method, std::move(handler));
    if (m_session.local != 0)
        registerWithRoom(method);
}

void LiveKitRoom::registerWithRoom(const QString &method)
{
    // Each method is registered once per session; m_registeredRpc is cleared on connect and on
    // detach.
    if (m_registeredRpc.contains(method))
        return;
    proto::FfiRequest request;
    request.mutable_register_rpc_method()->set_local_participant_handle(m_session.local);
    request.mutable_register_rpc_method()->set_method(method.toStdString());
    try {
        m_ffi->request(request);
        // Recorded only on success, so a failed method is tried again on the next connect.
        m_registeredRpc.insert(method);
    } catch (const RoomError &error) {
        qCWarning(lcLiveKit) << "cannot register" << method << ":" << error.message();
    }
}

void LiveKitRoom::registerTextStreamHandler(QString topic, TextStreamHandler handler)
{
    // Looked up by topic when a stream opens, so a handler registered later applies only to later
    // streams.
    m_textHandlers.insert(topic, std::move(handler));
}

QCoro::Task<> LiveKitRoom::sendText(QString text, QString topic)
{
    const std::shared_ptr<FfiClient> ffi = m_ffi;
    if (m_session.local == 0)
        throw RoomError(RoomError::Kind::NotConnected, QStringLiteral("cannot send text: not connected"));
    proto::FfiRequest request;
    auto *send = request.mutable_send_text();
    send->set_local_participant_handle(m_session.local);
    send->mutable_options()->set_topic(topic.toStdString());
    send->set_text(text.toStdString());
    const quint64 id = ffi->request(request).send_text().async_id();
    const proto::FfiEvent event = co_await ffi->callback(id, m_timeouts.request);
    if (event.send_text().has_error())
        throw failure(QStringLiteral("sending text failed"), event.send_text().error().description());
}

QCoro::Task<std::unique_ptr<ByteStreamWriter>> LiveKitRoom::openByteStream(ByteStreamOptions options)
{
    const std::shared_ptr<FfiClient> ffi = m_ffi;
    if (m_session.local == 0)
        throw RoomError(RoomError::Kind::NotConnected, QStringLiteral("cannot open a byte stream: not connected"));
    proto::FfiRequest request;
    auto *open = request.mutable_byte_stream_open();
    open->set_local_participant_handle(m_session.local);
    auto *streamOptions = open->mutable_options();
    streamOptions->set_topic(options.topic.toStdString());
    // An empty mime type or name is left unset instead of being sent empty.
    if (!options.mimeType.isEmpty())
        streamOptions->set_mime_type(options.mimeType.toStdString());
    if (!options.name.isEmpty())
        streamOptions->set_name(options.name.toStdString());
    if (options.totalSize)
        streamOptions->set_total_length(*options.totalSize);
    fillAttributes(streamOptions->mutable_attributes(), options.attributes);
    for (const QString &identity : options.destinationIdentities)
        streamOptions->add_destination_identities(identity.toStdString());
    const quint64 id = ffi->request(request).byte_stream_open().async_id();
    // A writer that opens after the time-out is released unused.
    const proto::FfiEvent event = co_await ffi->callback(id, m_timeouts.request, [](proto::FfiEvent &late) {
        if (late.byte_stream_open().has_writer())
            FfiClient::dropHandle(late.byte_stream_open().writer().handle().id());
    });
    const auto &opened = event.byte_stream_open();
    if (!opened.has_writer())
        throw failure(QStringLiteral("opening the byte stream failed"), opened.error().description());
    // The writer gets the client and the request timeout for its own awaited writes and close.
    co_return std::make_unique<FfiByteStreamWriter>(ffi, opened.writer().handle().id(), m_timeouts.request);
}

} // namespace lk
