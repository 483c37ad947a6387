/*
 * Declares the value records for account data, each with a static fromJson reader and defaulted
 * equality. Q_GADGET and Q_PROPERTY expose the fields to QML. Optional fields are published
 * through READ accessors that turn absence into an empty text. The metatype declarations at the
 * end let every record travel inside a QVariant.
 */
#pragma once

#include <QCoreApplication>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What the account backend tells about the signed-in user, read leniently: a member that is missing or
// of the wrong type takes its default, and nothing here throws.

struct PelloAccount
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString name READ displayName)
    Q_PROPERTY(QString plan MEMBER plan)
public:
    QString id;
    QString email;
    // Absent when the backend sent no text name, which is distinct from an empty name.
    std::optional<QString> name;
    // Set only for a valid absolute URL; it has no Q_PROPERTY, so QML cannot read it.
    std::optional<QUrl> avatarURL;
    // Kept when the JSON carries no text "plan".
    QString plan = QStringLiteral("free");

    [[nodiscard]] QString displayName() const { return name.value_or(QString()); }
    // None unless the object has a text "id".
    [[nodiscard]] static std::optional<PelloAccount> fromJson(const QJsonValue &value);
    // The defaulted comparison checks every member, the optionals included.
    friend bool operator==(const PelloAccount &, const PelloAccount &) = default;
};

struct PelloLimits
{
    Q_GADGET
    Q_PROPERTY(double talkMinutes MEMBER talkMinutes)
    Q_PROPERTY(double dictationMinutes MEMBER dictationMinutes)
    Q_PROPERTY(double computerActions MEMBER computerActions)
    Q_PROPERTY(bool integrations MEMBER integrations)
    Q_PROPERTY(bool tasks MEMBER tasks)
public:
    // Doubles, because the reader accepts any JSON number; 0 also stands for missing. These limits
    // are in minutes while usage is in seconds, so 30 talkMinutes matches 1800 talkSeconds.
    double talkMinutes = 0;
    double dictationMinutes = 0;
    double computerActions = 0;
    bool integrations = false;
    bool tasks = false;

    [[nodiscard]] static PelloLimits fromJson(const QJsonValue &value);
    friend bool operator==(const PelloLimits &, const PelloLimits &) = default;
};

struct PelloAccountUsage
{
    Q_GADGET
    Q_PROPERTY(double talkSeconds MEMBER talkSeconds)
    Q_PROPERTY(double dictationSeconds MEMBER dictationSeconds)
    Q_PROPERTY(double computerActions MEMBER computerActions)
    Q_PROPERTY(QString periodStart MEMBER periodStart)
public:
    // Seconds, unlike the minute limits in PelloLimits.
    double talkSeconds = 0;
    double dictationSeconds = 0;
    double computerActions = 0;
    // Kept as the raw text; empty when missing.
    QString periodStart;

    [[nodiscard]] static PelloAccountUsage fromJson(const QJsonValue &value);
    friend bool operator==(const PelloAccountUsage &, const PelloAccountUsage &) = default;
};

struct PelloIntegration
{
    Q_GADGET
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(bool connected MEMBER connected)
    Q_PROPERTY(QStringList services MEMBER services)
public:
    QString provider;
    bool connected = false;
    // Only the text entries of the JSON "services" array.
    QStringList services;

    [[nodiscard]] static PelloIntegration fromJson(const QJsonValue &value);
    friend bool operator==(const PelloIntegration &, const PelloIntegration &) = default;
};

struct PelloTask
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QString scheduleText MEMBER scheduleText)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString nextRunAt READ nextRunText)
public:
    QString id;
    QString title;
    QString prompt;
    QString scheduleText;
    // A task counts as enabled unless the JSON says otherwise.
    bool enabled = true;
    std::optional<QString> nextRunAt;

    [[nodiscard]] QString nextRunText() const { return nextRunAt.value_or(QString()); }
    // None unless the object has a text "id".
    [[nodiscard]] static std::optional<PelloTask> fromJson(const QJsonValue &value);
    friend bool operator==(const PelloTask &, const PelloTask &) = default;
};

struct PelloTaskResult
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString taskTitle MEMBER taskTitle)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString createdAt MEMBER createdAt)
public:
    QString id;
    // The default is translated each time a record is built, so it follows the translator
    // installed at that moment; a text title from the JSON replaces it.
    QString taskTitle = QCoreApplication::translate("PelloTaskResult", "Aufgabe");
    QString text;
    QString createdAt;

    // None unless the object has a text "id".
    [[nodiscard]] static std::optional<PelloTaskResult> fromJson(const QJsonValue &value);
    friend bool operator==(const PelloTaskResult &, const PelloTaskResult &) = default;
};

namespace AccountJson {
// The list readers: none unless the value is an array whose every element is an object.
[[nodiscard]] std::optional<QList<PelloIntegration>> integrations(const QJsonValue &value);
// Tasks and results drop objects without a text id, while integrations keep every object.
[[nodiscard]] std::optional<QList<PelloTask>> tasks(const QJsonValue &value);
[[nodiscard]] std::optional<QList<PelloTaskResult>> results(const QJsonValue &value);
} // namespace AccountJson

// Needed so that QVariant::fromValue and QML can carry these records.
Q_DECLARE_METATYPE(PelloAccount)
Q_DECLARE_METATYPE(PelloLimits)
Q_DECLARE_METATYPE(PelloAccountUsage)
Q_DECLARE_METATYPE(PelloIntegration)
Q_DECLARE_METATYPE(PelloTask)
Q_DECLARE_METATYPE(PelloTaskResult)
