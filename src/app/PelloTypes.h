#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// The assistant's activity. Two failures are equal only if their messages are.
class PelloPhase
{
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    enum class Kind { Idle, Listening, Dictating, Thinking, Speaking, Failed };
    Q_ENUM(Kind)

    PelloPhase() = default;
    PelloPhase(Kind kind)
        : m_kind(kind)
    {
    } // NOLINT(google-explicit-constructor): reads like an enum case
    [[nodiscard]] static PelloPhase failed(QString message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QString name() const;
    // "idle", "failed(Keine Verbindung.)": the form progress output prints.
    [[nodiscard]] QString description() const;

    friend bool operator==(const PelloPhase &, const PelloPhase &) = default;

private:
    Kind m_kind = Kind::Idle;
    QString m_message;
};

// State of the agent room connection.
class PelloConnection
{
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    enum class Kind { Offline, Connecting, Online, Failed };
    Q_ENUM(Kind)

    PelloConnection() = default;
    PelloConnection(Kind kind)
        : m_kind(kind)
    {
    } // NOLINT(google-explicit-constructor)
    [[nodiscard]] static PelloConnection failed(QString message);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString description() const;

    friend bool operator==(const PelloConnection &, const PelloConnection &) = default;

private:
    Kind m_kind = Kind::Offline;
    QString m_message;
};

// Which panel hangs below the notch; "no panel" is an empty optional.
enum class PelloPanel { Chat, Settings };

namespace Panels {
[[nodiscard]] QString rawValue(PelloPanel panel);
[[nodiscard]] std::optional<PelloPanel> fromRawValue(const QString &raw);
inline constexpr PelloPanel allCases[] = {PelloPanel::Chat, PelloPanel::Settings};
} // namespace Panels

// One exchange of the chat history. Equality covers every field, the id included.
struct ChatTurn
{
    Q_GADGET
    Q_PROPERTY(QString question MEMBER question)
    Q_PROPERTY(QString answer MEMBER answer)
    Q_PROPERTY(bool spoken MEMBER spoken)
    Q_PROPERTY(QDateTime date MEMBER date)
public:
    QUuid id = QUuid::createUuid();
    QString question;
    QString answer;
    bool spoken = false;
    QDateTime date = QDateTime::currentDateTimeUtc();

    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;
};

// Usage and cost of the current agent connection, as the agent reports it.
struct PelloUsage
{
    Q_GADGET
    Q_PROPERTY(double sttSeconds MEMBER sttSeconds)
    Q_PROPERTY(qint64 llmInputTokens MEMBER llmInputTokens)
    Q_PROPERTY(qint64 llmCachedTokens MEMBER llmCachedTokens)
    Q_PROPERTY(qint64 llmOutputTokens MEMBER llmOutputTokens)
    Q_PROPERTY(qint64 ttsCharacters MEMBER ttsCharacters)
    Q_PROPERTY(double sessionSeconds MEMBER sessionSeconds)
    Q_PROPERTY(double costUsd MEMBER costUsd)
    Q_PROPERTY(qint64 turns MEMBER turns)
    Q_PROPERTY(double sttUsd MEMBER sttUsd)
    Q_PROPERTY(double llmUsd MEMBER llmUsd)
    Q_PROPERTY(double ttsUsd MEMBER ttsUsd)
    Q_PROPERTY(double liveKitUsd MEMBER liveKitUsd)
public:
    double sttSeconds = 0;
    qint64 llmInputTokens = 0;
    qint64 llmCachedTokens = 0;
    qint64 llmOutputTokens = 0;
    qint64 ttsCharacters = 0;
    double sessionSeconds = 0;
    double costUsd = 0;
    qint64 turns = 0;
    double sttUsd = 0;
    double llmUsd = 0;
    double ttsUsd = 0;
    double liveKitUsd = 0;

    friend bool operator==(const PelloUsage &, const PelloUsage &) = default;
};

// A banner in the notch.
struct PelloNotice
{
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString text MEMBER text)
public:
    QString title;
    QString text;

    friend bool operator==(const PelloNotice &, const PelloNotice &) = default;
};

// Where the agent points, in fractions of the overlay's screen.
struct PelloPointer
{
    Q_GADGET
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
    Q_PROPERTY(QString label MEMBER label)
public:
    double x = 0;
    double y = 0;
    QString label;

    friend bool operator==(const PelloPointer &, const PelloPointer &) = default;
};

Q_DECLARE_METATYPE(PelloPhase)
Q_DECLARE_METATYPE(PelloConnection)
Q_DECLARE_METATYPE(ChatTurn)
Q_DECLARE_METATYPE(PelloUsage)
Q_DECLARE_METATYPE(PelloNotice)
Q_DECLARE_METATYPE(PelloPointer)
