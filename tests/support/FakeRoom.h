/*
 * Plays the part of a room inside the test process. Tests set its delays, errors and scripted
 * participants, the code under test calls the overridden room methods, and tests then read back
 * the counters, tokens, RPC calls, texts and byte streams it recorded. Connecting and RPC answers
 * finish after timer sleeps, so callers see them resolve on a later event-loop turn. Incoming text
 * streams are pushed with deliverText to whatever handler the code registered for that topic.
 */
#pragma once

#include "livekit/Room.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

// An in-process room: connects after a short delay, lets a test script who is present and when.
class FakeRoom : public lk::Room
{
public:
    // Set by tests. The errors are thrown with the kind the real room gives them.
    std::chrono::milliseconds connectDelay{5};
    std::optional<QString> connectError; // ConnectFailed
    std::optional<QString> microphoneError; // NoInputDevice
    // Participants that appear this long after each connect (none: nobody joins).
    QList<lk::RemoteParticipant> joinOnConnect;
    std::chrono::milliseconds joinDelay{0};

    // Observed by tests.
    int connects = 0;
    int disconnects = 0;
    QStringList tokens;
    bool microphoneEnabled = false;
    lk::AudioRenderer renderer;

    // Filled by connect's delayed join and cleared by disconnect; tests may also set it directly,
    // since remoteParticipants returns this list.
    QList<lk::RemoteParticipant> participants;
    lk::ConnectionState state = lk::ConnectionState::Disconnected;

    [[nodiscard]] lk::ConnectionState connectionState() const override { return state; }
    [[nodiscard]] QList<lk::RemoteParticipant> remoteParticipants() const override { return participants; }
    [[nodiscard]] QString localIdentity() const override { return QStringLiteral("user"); }

    QCoro::Task<> connect(QString url, QString token) override
    {
        Q_UNUSED(url);
        // The coroutine sleeps below; the guard lets it end quietly, without touching members,
        // when the room is destroyed in the meantime.
        QPointer<FakeRoom> self(this);
        ++connects;
        tokens.append(token);
        state = lk::ConnectionState::Connecting;
        co_await QCoro::sleepFor(connectDelay);
        if (!self)
            co_return;
        // The state goes back to Disconnected before the throw, so after a failed connect only the
        // counter and the recorded token show that it was tried.
        if (connectError) {
            state = lk::ConnectionState::Disconnected;
            throw lk::RoomError(lk::RoomError::Kind::ConnectFailed, *connectError);
        }
        state = lk::ConnectionState::Connected;
        if (!joinOnConnect.isEmpty()) {
            // The generation stops a join scheduled by an earlier connect. Connect #1 schedules
            // with generation 1; if the test disconnects and connects again, connects becomes 2
            // and that timer adds nobody. Passing this as the timer context drops the timer if the
            // room is destroyed.
            const int generation = connects;
            QTimer::singleShot(joinDelay, this, [this, generation] {
                if (connects == generation && state == lk::ConnectionState::Connected)
                    participants += joinOnConnect;
            });
        }
    }

    QCoro::Task<> disconnect() override
    {
        // Every call counts and emits disconnected, even when the room is already disconnected.
        ++disconnects;
        state = lk::ConnectionState::Disconnected;
        participants.clear();
        Q_EMIT disconnected(QStringLiteral("client initiated"));
        co_return;
    }

    QCoro::Task<bool> setMicrophoneEnabled(bool enabled) override
    {
        // Only enabling can fail; disabling always goes through.
        if (enabled && microphoneError)
            throw lk::RoomError(lk::RoomError::Kind::NoInputDevice, *microphoneError);
        microphoneEnabled = enabled;
        if (!enabled) {
            // The capture stops at once; the server confirms the unpublish later.
            if (microphoneOffDelay.count() > 0) {
                QPointer<FakeRoom> self(this);
                co_await QCoro::sleepFor(microphoneOffDelay);
                if (!self)
                    co_return false;
            }
            // Counted only after the optional delay, so a test can see the gap between capture off
            // and confirmation; a room destroyed during the delay returns false without counting.
            ++microphoneOffsConfirmed;
        }
        // Returns the requested state, so disabling yields false.
        co_return enabled;
    }
    std::chrono::milliseconds microphoneOffDelay{0};
    int microphoneOffsConfirmed = 0;
    void setMicrophoneRenderer(lk::AudioRenderer r) override { renderer = std::move(r); }

    struct RpcCall
    {
        QString destination;
        QString method;
        QString payload;
        std::chrono::milliseconds responseTimeout;
        std::chrono::milliseconds maxRoundTrip;
    };
    // Answers outgoing calls; throw lk::RoomError to fail one. By default every call returns "{}".
    std::function<QString(const RpcCall &)> responder = [](const RpcCall &) { return QStringLiteral("{}"); };
    QList<RpcCall> calls;
    // Everything sent, in order: "rpc:<method>", "text:<topic>", "stream:<topic>".
    QStringList log;

    QCoro::Task<QString> performRpc(QString destination, QString method, QString payload,
                                    std::chrono::milliseconds responseTimeout,
                                    std::chrono::milliseconds maxRoundTrip) override
    {
        const RpcCall call{destination, method, payload, responseTimeout, maxRoundTrip};
        calls.append(call);
        log.append(QStringLiteral("rpc:") + method);
        // The one-millisecond sleep makes the answer arrive on a later event-loop turn, as a
        // network reply would; the responder runs after it and may throw to fail the call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return responder(call);
    }
    // A second registration for the same method or topic replaces the first.
    void registerRpcMethod(QString method, lk::RpcHandler handler) override { rpcHandlers.insert(method, handler); }
    void registerTextStreamHandler(QString topic, lk::TextStreamHandler handler) override
    {
        streamHandlers.insert(topic, handler);
    }
    QCoro::Task<> sendText(QString text, QString topic) override
    {
        // Stored as (topic, text), topic first.
        sentTexts.append({topic, text});
        log.append(QStringLiteral("text:") + topic);
        co_return;
    }
    struct SentStream
    {
        lk::ByteStreamOptions options;
        QByteArray bytes;
        bool closed = false;
    };
    QList<SentStream> streams;
    bool failStreams = false;

    class Writer : public lk::ByteStreamWriter
    {
    public:
        Writer(FakeRoom *room, qsizetype index)
            : m_room(room)
            , m_index(index)
        {
        }
        QCoro::Task<> write(QByteArray bytes) override
        {
            // The writer reaches its stream by index into the room's list, so the room must
            // outlive the writer and entries must not be removed while it writes.
            m_room->streams[m_index].bytes += bytes;
            co_return;
        }
        QCoro::Task<> close() override
        {
            m_room->streams[m_index].closed = true;
            co_return;
        }

    private:
        FakeRoom *m_room;
        qsizetype m_index;
    };

    QCoro::Task<std::unique_ptr<lk::ByteStreamWriter>> openByteStream(lk::ByteStreamOptions options) override
    {
        // A refused stream throws before anything is logged or stored.
        if (failStreams)
            throw lk::RoomError(QStringLiteral("stream refused"));
        log.append(QStringLiteral("stream:") + options.topic);
        streams.append({options, {}, false});
        // The index is that of the entry just appended.
        co_return std::make_unique<Writer>(this, streams.size() - 1);
    }

    // An incoming text stream whose chunks arrive one event-loop turn apart.
    class Reader : public lk::TextStreamReader
    {
    public:
        Reader(lk::TextStreamInfo info, QStringList chunks, bool fails)
            : m_info(std::move(info))
            , m_chunks(std::move(chunks))
            , m_fails(fails)
        {
        }
        [[nodiscard]] lk::TextStreamInfo info() const override { return m_info; }
        QCoro::Task<QString> readAll() override
        {
            QString text;
            co_await readIncremental([&text](const QString &chunk) { text += chunk; });
            co_return text;
        }
        QCoro::Task<> readIncremental(std::function<void(const QString &)> onChunk) override
        {
            for (const QString &chunk : m_chunks) {
                // Each chunk waits one millisecond first, so consumers see the chunks arrive
                // separately.
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                onChunk(chunk);
            }
            // A failing stream still delivers every chunk and then throws, like a reset after
            // partial data.
            if (m_fails)
                throw lk::RoomError(QStringLiteral("stream reset"));
        }

    private:
        lk::TextStreamInfo m_info;
        QStringList m_chunks;
        bool m_fails;
    };

    void deliverText(const QString &topic, const QString &sender, const QStringList &chunks,
                     const lk::Attributes &attributes = {}, bool fails = false)
    {
        // Shared by all rooms in the process, so stream ids run "1", "2", … in delivery order
        // across tests.
        static int next = 0;
        const lk::TextStreamInfo info{QString::number(++next), topic, attributes, sender};
        // With no handler registered for the topic, the stream is dropped unread.
        if (const auto handler = streamHandlers.value(topic))
            handler(std::make_shared<Reader>(info, chunks, fails));
    }

    QHash<QString, lk::RpcHandler> rpcHandlers;
    QHash<QString, lk::TextStreamHandler> streamHandlers;
    QList<QPair<QString, QString>> sentTexts;

    static lk::RemoteParticipant participant(const QString &identity, lk::ParticipantKind kind, double audioLevel = 0)
    {
        // The third member is left default.
        return {identity, kind, {}, audioLevel};
    }
};
