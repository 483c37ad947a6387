#pragma once

#include "app/PelloSettings.h"
#include "app/PelloTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The agent protocol's message formats: lenient readers for what the agent sends (the arguments of its calls
// are read with AgentArguments), writers for what Pello sends. Everything here is pure, so it is tested and
// fuzzed without a room.
namespace AgentProtocol {

// A reply object as JSON text; {"ok":false} when it cannot be written.
[[nodiscard]] QString reply(const QJsonObject &result);

[[nodiscard]] QString settingsPayload(const QString &voice, const QString &language, double speakingRate);
[[nodiscard]] QString previewPayload(const QString &voice, const QString &language);
[[nodiscard]] QString tourPayload(const QString &language);

// The final text of "pello.dictate.end"; empty when the response has none.
[[nodiscard]] QString dictationText(const QString &response);
// The voices of "pello.voices" in order; entries without a text "name" are dropped.
[[nodiscard]] QList<VoiceOption> voices(const QString &response);

struct Point
{
    double x = 0;
    double y = 0;
    QString label;
};
// A "pello.point" packet; none unless "x" and "y" are numbers.
[[nodiscard]] std::optional<Point> point(const QJsonObject &packet);
// A "pello.usage" packet; missing or mistyped members read as 0, a missing "turns" counts one more turn.
[[nodiscard]] PelloUsage usage(const QJsonObject &packet, qint64 previousTurns);
// A data packet's JSON object, or none when the payload is not one.
[[nodiscard]] std::optional<QJsonObject> packetObject(const QByteArray &data);

// The screenshot stream's "scale" attribute: the shortest text that reads back as the same double,
// always with a fractional part ("1.0", "0.75").
[[nodiscard]] QString scaleText(double scale);

// Dictation segments joined with single spaces, empty ones skipped, the first letter capitalised.
[[nodiscard]] QString joinedDictation(const QList<QPair<QString, QString>> &segments);

} // namespace AgentProtocol
