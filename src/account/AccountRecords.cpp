/*
 * Reads the account backend's JSON into the record structs without failing on bad members. Small
 * helpers fetch a text, a finite number or a bool and fall back to a default when the member is
 * missing or of another type. A two-key textOf accepts both a snake_case and a camelCase spelling.
 * Records that need an id yield nothing without one. The AccountJson list readers refuse the whole
 * list on a non-array or a non-object element, and quietly drop objects that their reader refuses.
 */
#include "AccountRecords.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {
// Gives nothing for a missing member and for null, number or bool values; an empty string still
// counts as a text.
std::optional<QString> textOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The first of two spellings that holds a text.
std::optional<QString> textOf(const QJsonObject &object, QLatin1StringView key, QLatin1StringView fallback)
{
    // The first key wins even when its text is empty, e.g. {"schedule_text": "", "scheduleText":
    // "daily"} gives "".
    if (std::optional<QString> value = textOf(object, key))
        return value;
    return textOf(object, fallback);
}

// Any JSON number; a huge value stays as it is (a double), a non-number reads as the default.
double numberOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // Non-numbers, including numeric strings such as "5", read as 0.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Infinity and NaN also read as 0, so callers only ever get finite values.
    return std::isfinite(number) ? number : 0;
}

bool boolOf(const QJsonObject &object, QLatin1StringView key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

template<typename Record, typename Read>
std::optional<QList<Record>> listOf(const QJsonValue &value, Read read)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<Record> records;
    for (const QJsonValue &element : array) {
        // A single non-object element, such as a string in the array, rejects the entire list
        // instead of being skipped.
        if (!element.isObject())
            return std::nullopt;
        // An object the reader refuses, e.g. a task without a text "id", is skipped and the rest
        // are kept; an empty array gives an empty list, not nothing.
        if (std::optional<Record> record = read(element))
            records.append(std::move(*record));
    }
    return records;
}
} // namespace

std::optional<PelloAccount> PelloAccount::fromJson(const QJsonValue &value)
{
    // A non-object becomes an empty object, which has no id, so the check below refuses it either
    // way.
    const QJsonObject object = value.toObject();
    std::optional<QString> id = textOf(object, QLatin1StringView("id"));
    if (!value.isObject() || !id)
        return std::nullopt;
    PelloAccount account;
    account.id = *id;
    account.email = textOf(object, QLatin1StringView("email")).value_or(QString());
    account.name = textOf(object, QLatin1StringView("name"));
    if (std::optional<QString> avatar = textOf(object, QLatin1StringView("avatarUrl"))) {
        // Only valid absolute URLs are kept: "/img/a.png" is relative, so avatarURL stays absent.
        const QUrl url(*avatar, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            account.avatarURL = url;
    }
    // Without a text plan the struct's default "free" remains.
    if (std::optional<QString> plan = textOf(object, QLatin1StringView("plan")))
        account.plan = *plan;
    return account;
}

PelloLimits PelloLimits::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    PelloLimits limits;
    // Missing or non-number limits read as 0, and missing feature flags read as false.
    limits.talkMinutes = numberOf(object, QLatin1StringView("talkMinutes"));
    limits.dictationMinutes = numberOf(object, QLatin1StringView("dictationMinutes"));
    limits.computerActions = numberOf(object, QLatin1StringView("computerActions"));
    limits.integrations = boolOf(object, QLatin1StringView("integrations"), false);
    limits.tasks = boolOf(object, QLatin1StringView("tasks"), false);
    return limits;
}

PelloAccountUsage PelloAccountUsage::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    PelloAccountUsage usage;
    usage.talkSeconds = numberOf(object, QLatin1StringView("talkSeconds"));
    usage.dictationSeconds = numberOf(object, QLatin1StringView("dictationSeconds"));
    usage.computerActions = numberOf(object, QLatin1StringView("computerActions"));
    usage.periodStart = textOf(object, QLatin1StringView("periodStart")).value_or(QString());
    return usage;
}

PelloIntegration PelloIntegration::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    PelloIntegration integration;
    integration.provider = textOf(object, QLatin1StringView("provider")).value_or(QString());
    integration.connected = boolOf(object, QLatin1StringView("connected"), false);
    // A missing or non-array "services" reads as an empty array, and non-text entries are skipped.
    const QJsonArray services = object.value(QLatin1StringView("services")).toArray();
    for (const QJsonValue &service : services) {
        if (service.isString())
            integration.services.append(service.toString());
    }
    return integration;
}

std::optional<PelloTask> PelloTask::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    std::optional<QString> id = textOf(object, QLatin1StringView("id"));
    if (!id)
        return std::nullopt;
    PelloTask task;
    task.id = *id;
    task.title = textOf(object, QLatin1StringView("title")).value_or(QString());
    task.prompt = textOf(object, QLatin1StringView("prompt")).value_or(QString());
    task.scheduleText =
        textOf(object, QLatin1StringView("schedule_text"), QLatin1StringView("scheduleText")).value_or(QString());
    // A task without a bool "enabled" counts as enabled.
    task.enabled = boolOf(object, QLatin1StringView("enabled"), true);
    // Stays absent rather than empty when neither spelling holds a text.
    task.nextRunAt = textOf(object, QLatin1StringView("next_run_at"), QLatin1StringView("nextRunAt"));
    return task;
}

std::optional<PelloTaskResult> PelloTaskResult::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    std::optional<QString> id = textOf(object, QLatin1StringView("id"));
    if (!id)
        return std::nullopt;
    PelloTaskResult result;
    result.id = *id;
    // Only a text title replaces the translated default title set by the struct.
    if (std::optional<QString> title = textOf(object, QLatin1StringView("task_title"), QLatin1StringView("taskTitle")))
        result.taskTitle = *title;
    // "result_text" is tried before "text"; without either, text is empty.
    result.text = textOf(object, QLatin1StringView("result_text"), QLatin1StringView("text")).value_or(QString());
    result.createdAt =
        textOf(object, QLatin1StringView("created_at"), QLatin1StringView("createdAt")).value_or(QString());
    return result;
}

namespace AccountJson {
std::optional<QList<PelloIntegration>> integrations(const QJsonValue &value)
{
    return listOf<PelloIntegration>(value, [](const QJsonValue &element) {
        // PelloIntegration::fromJson cannot fail, so wrapping it in an optional fits listOf's
        // reader shape, and every object element is kept.
        return std::optional<PelloIntegration>(PelloIntegration::fromJson(element));
    });
}

std::optional<QList<PelloTask>> tasks(const QJsonValue &value)
{
    // fromJson already returns an optional, so listOf drops objects that have no text id.
    return listOf<PelloTask>(value, &PelloTask::fromJson);
}

std::optional<QList<PelloTaskResult>> results(const QJsonValue &value)
{
    return listOf<PelloTaskResult>(value, &PelloTaskResult::fromJson);
}
} // namespace AccountJson
