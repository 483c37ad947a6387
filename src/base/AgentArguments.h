#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Lenient readers for what the agent sends: a payload that is not a JSON object counts as empty, and a
// missing or mistyped member reads as none, for the caller's default.
namespace AgentArguments {

// An invocation payload as an arguments object: anything that is not a JSON object counts as empty.
[[nodiscard]] QJsonObject arguments(const QByteArray &payload);
// A JSON number, or a boolean as 1 or 0; none for anything else (a numeric text included).
[[nodiscard]] std::optional<double> number(const QJsonValue &value);
// An argument as a number, read as above; none for a missing key.
[[nodiscard]] std::optional<double> number(const QJsonObject &arguments, const QString &key);
// An argument as text; none unless it is a JSON string.
[[nodiscard]] std::optional<QString> text(const QJsonObject &arguments, const QString &key);

} // namespace AgentArguments
