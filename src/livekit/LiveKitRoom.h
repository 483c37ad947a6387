#pragma once

#include "Room.h"

#include <QSet>

#include <chrono>
#include <map>
#include <memory>

namespace livekit::proto {
class FfiEvent;
class OwnedTrack;
class ParticipantInfo;
class TextStreamOpened;
} // namespace livekit::proto

namespace lk {

class EchoCanceller;

class AudioPlayer;
class FfiClient;
class MicrophoneCapture;
class TextStreamState;

// The room over LiveKit's client library (its C interface, protobuf messages). Main thread only.
class LiveKitRoom final : public Room
{
    Q_OBJECT
public:
    // How long the client library may take to answer before the operation fails with RoomError (TimedOut).
    struct Timeouts
    {
        // Joining: signalling and the first media negotiation.
        std::chrono::milliseconds connect{15'000};
        // Publishing, leaving, sending; a remote call gets its own response timeout on top.
        std::chrono::milliseconds request{10'000};
    };

    explicit LiveKitRoom(QObject *parent = nullptr)
        : LiveKitRoom(Timeouts{}, parent)
    {
    }
    explicit LiveKitRoom(Timeouts timeouts, QObject *parent = nullptr);
    ~LiveKitRoom() override;

    [[nodiscard]] ConnectionState connectionState() const override { return m_state; }
    [[nodiscard]] QList<RemoteParticipant> remoteParticipants() const override;
    [[nodiscard]] QString localIdentity() const override { return m_localIdentity; }

    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<> disconnect() override;

    QCoro::Task<bool> setMicrophoneEnabled(bool enabled) override;
    void setMicrophoneRenderer(AudioRenderer renderer) override;

    QCoro::Task<QString> performRpc(QString destinationIdentity, QString method, QString payload,
                                    std::chrono::milliseconds responseTimeout,
                                    std::chrono::milliseconds maxRoundTripLatency) override;
    void registerRpcMethod(QString method, RpcHandler handler) override;
    void registerTextStreamHandler(QString topic, TextStreamHandler handler) override;

    QCoro::Task<> sendText(QString text, QString topic) override;
    QCoro::Task<std::unique_ptr<ByteStreamWriter>> openByteStream(ByteStreamOptions options) override;

private:
    struct Microphone;
    struct RemoteAudio;
    struct Session
    {
        quint64 room = 0;
        quint64 local = 0;
    };

    void setState(ConnectionState state);
    void onRoomEvent(livekit::proto::FfiEvent &event);
    void onLocalParticipantEvent(livekit::proto::FfiEvent &event);
    void onAudioEvent(quint64 stream, livekit::proto::FfiEvent &event);
    void addParticipant(const livekit::proto::ParticipantInfo &info);
    void updateAttributes(const QString &identity, const Attributes &attributes);
    void openTextStream(const livekit::proto::TextStreamOpened &opened);
    void subscribeAudio(const QString &identity, const livekit::proto::OwnedTrack &track);
    void closeAudio(quint64 stream);
    void registerWithRoom(const QString &method);
    void captureFrame(std::span<const qint16> samples);
    EchoCanceller &echo();
    // Ends the current session at once: state Disconnected, signals, local resources released. Returns the
    // handles of the room and the local participant, which the caller still owns.
    Session detachSession(const QString &reason, bool notify);

    std::shared_ptr<FfiClient> m_ffi;
    Timeouts m_timeouts;
    ConnectionState m_state = ConnectionState::Disconnected;
    Session m_session;
    // Counts connect() and disconnect() calls, so a connect that completes after either knows it is stale.
    quint64 m_attempt = 0;
    QString m_localIdentity;

    QList<RemoteParticipant> m_participants;
    QHash<QString, std::chrono::steady_clock::time_point> m_lastAudio;
    std::map<quint64, std::unique_ptr<RemoteAudio>> m_audio;

    QHash<QString, RpcHandler> m_rpcHandlers;
    QSet<QString> m_registeredRpc;
    QHash<QString, TextStreamHandler> m_textHandlers;
    QList<std::weak_ptr<TextStreamState>> m_openStreams;

    AudioRenderer m_micRenderer;
    std::shared_ptr<Microphone> m_mic;
    // Made with the first microphone or remote audio; it keeps learning the echo path from then on.
    std::unique_ptr<EchoCanceller> m_echo;
};

} // namespace lk
