/*
 * Converts between the agent's JSON messages and Pello's own types: writers build compact JSON
 * objects, and readers pull typed fields out of parsed arguments, dropping or zeroing anything of
 * the wrong type. Numeric usage fields pass through asDouble, which turns missing, mistyped or
 * non-finite values into 0, and then asInteger, which truncates and clamps before converting so no
 * count overflows. scaleText and joinedDictation format text for the screenshot stream and for
 * dictation.
 */
#include "AgentProtocol.h"

#include "base/AgentArguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace AgentProtocol {

QString reply(const QJsonObject &result)
{
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Compact);
    // An empty serialisation falls back to a fixed failure reply, so the caller always has JSON to
    // send.
    if (json.isEmpty())
        return u"{\"ok\":false}"_s;
    return QString::fromUtf8(json);
}

namespace {
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

double asDouble(const QJsonObject &object, const QString &key)
{
    // A missing or non-numeric key reads as 0, and so do infinities and NaN.
    const double value = AgentArguments::number(object, key).value_or(0.0);
    return std::isfinite(value) ? value : 0.0;
}

// Truncated towards zero and clamped, so out-of-range counts never overflow.
qint64 asInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = 9.0e15; // well inside qint64 and exact in a double
    // Clamping before truncating keeps the cast defined: 2.9 gives 2, −2.9 gives −2, and 1e20
    // gives 9000000000000000.
    return qint64(std::trunc(std::clamp(value, -limit, limit)));
}
} // namespace

QString settingsPayload(const QString &voice, const QString &language, double speakingRate)
{
    return compact({{u"voice"_s, voice}, {u"language"_s, language}, {u"speakingRate"_s, speakingRate}});
}

QString previewPayload(const QString &voice, const QString &language)
{
    // A JSON writer, so a quote or backslash in a name cannot break the payload.
    return compact({{u"voice"_s, voice}, {u"language"_s, language}});
}

QString tourPayload(const QString &language)
{
    return compact({{u"language"_s, language}});
}

QString dictationText(const QString &response)
{
    const QJsonValue text = AgentArguments::arguments(response.toUtf8()).value(u"text"_s);
    return text.isString() ? text.toString() : QString();
}

QList<VoiceOption> voices(const QString &response)
{
    QList<VoiceOption> result;
    const QJsonValue list = AgentArguments::arguments(response.toUtf8()).value(u"voices"_s);
    if (!list.isArray())
        return result;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue name = object.value(u"name"_s);
        // An entry that is not an object reads as an empty object and is dropped by this check.
        if (!name.isString())
            continue;
        const QJsonValue description = object.value(u"description"_s);
        result.append({name.toString(), description.isString() ? description.toString() : QString()});
    }
    return result;
}

std::optional<Point> point(const QJsonObject &packet)
{
    const QJsonValue x = packet.value(u"x"_s);
    const QJsonValue y = packet.value(u"y"_s);
    // Qt stores every JSON number as a double, so integral coordinates pass this check too.
    if (!x.isDouble() || !y.isDouble())
        return std::nullopt;
    const QJsonValue label = packet.value(u"label"_s);
    return Point{x.toDouble(), y.toDouble(), label.isString() ? label.toString() : QString()};
}

PelloUsage usage(const QJsonObject &packet, qint64 previousTurns)
{
    PelloUsage u;
    u.sttSeconds = asDouble(packet, u"sttSeconds"_s);
    u.llmInputTokens = asInteger(asDouble(packet, u"llmInputTokens"_s));
    u.llmCachedTokens = asInteger(asDouble(packet, u"llmCachedTokens"_s));
    u.llmOutputTokens = asInteger(asDouble(packet, u"llmOutputTokens"_s));
    u.ttsCharacters = asInteger(asDouble(packet, u"ttsCharacters"_s));
    u.sessionSeconds = asDouble(packet, u"sessionSeconds"_s);
    u.costUsd = asDouble(packet, u"costUsd"_s);
    // Without a "turns" member the previous count goes up by one, so 4 becomes 5; at the qint64
    // maximum it stays put instead of overflowing.
    u.turns = packet.contains(u"turns"_s)
                  ? asInteger(asDouble(packet, u"turns"_s))
                  : (previousTurns < std::numeric_limits<qint64>::max() ? previousTurns + 1 : previousTurns);
    u.sttUsd = asDouble(packet, u"sttUsd"_s);
    u.llmUsd = asDouble(packet, u"llmUsd"_s);
    u.ttsUsd = asDouble(packet, u"ttsUsd"_s);
    u.liveKitUsd = asDouble(packet, u"liveKitUsd"_s);
    return u;
}

std::optional<QJsonObject> packetObject(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Arrays, scalars and malformed text all give none.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString scaleText(double scale)
{
    char buffer[64];
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double: 0.75 gives "0.75" and 1 gives "1".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, scale);
    if (error != std::errc())
        return u"1.0"_s;
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // Only finite values written without a point or an exponent get ".0": "1" becomes "1.0", while
    // "1e+20" and "inf" stay as they are.
    if (std::isfinite(scale) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

QString joinedDictation(const QList<QPair<QString, QString>> &segments)
{
    QStringList parts;
    for (const auto &segment : segments) {
        // Only the second member of each pair is used, and skipping empty texts keeps every
        // separator a single space.
        if (!segment.second.isEmpty())
            parts.append(segment.second);
    }
    QString text = parts.join(u' ');
    if (!text.isEmpty() && text.at(0).isLower()) {
        // Some lowercase letters become more than one character in uppercase ("ß" → "SS").
        const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        // Replacing by length lets the uppercase text be longer than the part it replaces, as in
        // "über" becoming "Über".
        text.replace(0, firstLength, text.left(firstLength).toUpper());
    }
    return text;
}

} // namespace AgentProtocol
