#pragma once

#include "livekit/Room.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

// An in-process room: connects after a short delay, lets a test script who is present and when.
class FakeRoom : public lk::Room
{
public:
    // Set by tests.
    std::chrono::milliseconds connectDelay{5};
    std::optional<QString> connectError;
    std::optional<QString> microphoneError;
    // Participants that appear this long after each connect (none: nobody joins).
    QList<lk::RemoteParticipant> joinOnConnect;
    std::chrono::milliseconds joinDelay{0};

    // Observed by tests.
    int connects = 0;
    int disconnects = 0;
    QStringList tokens;
    bool microphoneEnabled = false;
    lk::AudioRenderer renderer;

    QList<lk::RemoteParticipant> participants;
    lk::ConnectionState state = lk::ConnectionState::Disconnected;

    [[nodiscard]] lk::ConnectionState connectionState() const override { return state; }
    [[nodiscard]] QList<lk::RemoteParticipant> remoteParticipants() const override { return participants; }
    [[nodiscard]] QString localIdentity() const override { return QStringLiteral("user"); }

    QCoro::Task<> connect(QString url, QString token) override
    {
        Q_UNUSED(url);
        QPointer<FakeRoom> self(this);
        ++connects;
        tokens.append(token);
        state = lk::ConnectionState::Connecting;
        co_await QCoro::sleepFor(connectDelay);
        if (!self)
            co_return;
        if (connectError) {
            state = lk::ConnectionState::Disconnected;
            throw lk::RoomError(*connectError);
        }
        state = lk::ConnectionState::Connected;
        if (!joinOnConnect.isEmpty()) {
            const int generation = connects;
            QTimer::singleShot(joinDelay, this, [this, generation] {
                if (connects == generation && state == lk::ConnectionState::Connected)
                    participants += joinOnConnect;
            });
        }
    }

    QCoro::Task<> disconnect() override
    {
        ++disconnects;
        state = lk::ConnectionState::Disconnected;
        participants.clear();
        Q_EMIT disconnected(QStringLiteral("client initiated"));
        co_return;
    }

    QCoro::Task<bool> setMicrophoneEnabled(bool enabled) override
    {
        if (enabled && microphoneError)
            throw lk::RoomError(*microphoneError);
        microphoneEnabled = enabled;
        co_return enabled;
    }
    void setMicrophoneRenderer(lk::AudioRenderer r) override { renderer = std::move(r); }

    QCoro::Task<QString> performRpc(QString, QString, QString, std::chrono::milliseconds,
                                    std::chrono::milliseconds) override
    {
        throw lk::RoomError(QStringLiteral("Method not supported at destination"), 1400);
        co_return {};
    }
    void registerRpcMethod(QString method, lk::RpcHandler handler) override { rpcHandlers.insert(method, handler); }
    void registerTextStreamHandler(QString topic, lk::TextStreamHandler handler) override
    {
        streamHandlers.insert(topic, handler);
    }
    QCoro::Task<> sendText(QString text, QString topic) override
    {
        sentTexts.append({topic, text});
        co_return;
    }
    QCoro::Task<std::unique_ptr<lk::ByteStreamWriter>> openByteStream(lk::ByteStreamOptions) override
    {
        throw lk::RoomError(QStringLiteral("byte streams are not faked"));
        co_return std::unique_ptr<lk::ByteStreamWriter>{};
    }

    QHash<QString, lk::RpcHandler> rpcHandlers;
    QHash<QString, lk::TextStreamHandler> streamHandlers;
    QList<QPair<QString, QString>> sentTexts;

    static lk::RemoteParticipant participant(const QString &identity, lk::ParticipantKind kind,
                                             double audioLevel = 0)
    {
        return {identity, kind, {}, audioLevel};
    }
};
