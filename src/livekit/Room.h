#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

// The room client Pello needs, independent of how it talks to the server. The product uses
// LiveKitRoom (LiveKit's official client library); tests of the protocol logic use an in-process fake.
// Everything here is called and emitted on the main thread.
namespace lk {

using Attributes = QHash<QString, QString>;

enum class ConnectionState { Disconnected, Connecting, Connected, Reconnecting };
enum class ParticipantKind { Standard, Agent, Ingress, Egress, Sip, Other };

struct RemoteParticipant
{
    QString identity;
    ParticipantKind kind = ParticipantKind::Standard;
    Attributes attributes;
    // 0…1, measured from the participant's audio as it plays.
    double audioLevel = 0;
};

// Any failure of a room operation. `code` carries LiveKit's RPC error code where there is one
// (1500 application error, 1501 connection timeout, 1502 response timeout, 1503 recipient
// disconnected, 1504 response payload too large, 1505 send failed, 1400 unsupported method,
// 1401 recipient not found, 1402 request payload too large, 1403 unsupported server,
// 1404 unsupported version); 0 otherwise. The message is for logs; `kind` tells callers the cases
// they treat apart (and word for the user).
class RoomError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        NoInputDevice, // no microphone to publish
        ConnectFailed, // the server refused or could not be reached
        TimedOut, // the client library did not answer a request in time
        NotConnected, // the operation needs a connected room
    };

    explicit RoomError(const QString &message, int code = 0)
        : RoomError(Kind::Other, message, code)
    {
    }
    RoomError(Kind kind, const QString &message, int code = 0)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message)
        , m_code(code)
    {
    }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] int code() const { return m_code; }

private:
    Kind m_kind;
    QString m_message;
    int m_code;
};

struct RpcInvocation
{
    QString requestId;
    QString callerIdentity;
    QString method;
    QString payload;
    std::chrono::milliseconds responseTimeout{0};
};

// Answers one invocation with the reply payload; throwing RoomError answers with that error.
using RpcHandler = std::function<QCoro::Task<QString>(RpcInvocation)>;

struct TextStreamInfo
{
    QString id;
    QString topic;
    Attributes attributes;
    QString senderIdentity;
};

// An incoming text stream. Read it one way, once: all at the end, or chunk by chunk.
class TextStreamReader
{
public:
    virtual ~TextStreamReader() = default;
    [[nodiscard]] virtual TextStreamInfo info() const = 0;
    // The whole text, when the stream ends. Throws RoomError if the stream fails.
    virtual QCoro::Task<QString> readAll() = 0;
    // Calls onChunk for each chunk as it arrives; returns at the end. Throws RoomError if the stream
    // fails (the chunks delivered so far stay delivered).
    virtual QCoro::Task<> readIncremental(std::function<void(const QString &)> onChunk) = 0;
};

// Called for every new stream on the topic; the handler owns the reader.
using TextStreamHandler = std::function<void(std::shared_ptr<TextStreamReader>)>;

struct ByteStreamOptions
{
    QString topic;
    QString mimeType;
    QString name;
    std::optional<quint64> totalSize;
    Attributes attributes;
    // Empty: every participant.
    QStringList destinationIdentities;
};

class ByteStreamWriter
{
public:
    virtual ~ByteStreamWriter() = default;
    virtual QCoro::Task<> write(QByteArray bytes) = 0;
    virtual QCoro::Task<> close() = 0;
};

// Receives every 16-bit mono buffer the microphone captures, before it is sent.
using AudioRenderer = std::function<void(std::span<const qint16> samples)>;

class Room : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // "Connected" exactly when a connect completed and no disconnect happened since.
    [[nodiscard]] virtual ConnectionState connectionState() const = 0;
    // In the order the participants joined.
    [[nodiscard]] virtual QList<RemoteParticipant> remoteParticipants() const = 0;
    [[nodiscard]] virtual QString localIdentity() const = 0;

    // Throws RoomError.
    virtual QCoro::Task<> connect(QString url, QString token) = 0;
    virtual QCoro::Task<> disconnect() = 0;

    // Publishes or unpublishes the microphone. Returns whether a local audio track is now published.
    // Throws RoomError (for instance when there is no input device).
    virtual QCoro::Task<bool> setMicrophoneEnabled(bool enabled) = 0;
    // At most one renderer; setting a new one replaces the old, so each buffer is measured once.
    virtual void setMicrophoneRenderer(AudioRenderer renderer) = 0;

    // Returns the response payload; throws RoomError with the RPC error code.
    virtual QCoro::Task<QString> performRpc(QString destinationIdentity, QString method, QString payload,
                                            std::chrono::milliseconds responseTimeout,
                                            std::chrono::milliseconds maxRoundTripLatency) = 0;
    // Stays registered across disconnects and reconnects of this room.
    virtual void registerRpcMethod(QString method, RpcHandler handler) = 0;
    virtual void registerTextStreamHandler(QString topic, TextStreamHandler handler) = 0;

    // Returns once the text is sent; throws RoomError.
    virtual QCoro::Task<> sendText(QString text, QString topic) = 0;
    virtual QCoro::Task<std::unique_ptr<ByteStreamWriter>> openByteStream(ByteStreamOptions options) = 0;

Q_SIGNALS:
    void connectionStateChanged(lk::ConnectionState state);
    // Whatever the reason: the server went away, the token expired, or disconnect() was called.
    void disconnected(const QString &reason);
    void participantConnected(const QString &identity);
    void participantDisconnected(const QString &identity);
    void participantAttributesChanged(const QString &identity, const lk::Attributes &attributes,
                                      const lk::Attributes &changed);
    void dataReceived(const QByteArray &data, const QString &topic, const QString &senderIdentity);
};

} // namespace lk
