/*
 * Reads agent payloads leniently: unparsable or non-object JSON becomes an empty object, and each
 * member reader returns none rather than coercing, so the caller supplies the default.
 */
#include "AgentArguments.h"

#include <QJsonDocument>

namespace AgentArguments {

QJsonObject arguments(const QByteArray &payload)
{
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    return document.isObject() ? document.object() : QJsonObject();
}

std::optional<double> number(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<double> number(const QJsonObject &arguments, const QString &key)
{
    // A missing key yields an undefined value, which the value reader turns into none.
    return number(arguments.value(key));
}

std::optional<QString> text(const QJsonObject &arguments, const QString &key)
{
    const QJsonValue value = arguments.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

} // namespace AgentArguments
