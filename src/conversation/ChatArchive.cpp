/*
 * Reads and writes the chat history as a compact JSON array of records with question, answer,
 * spoken and date fields, with dates stored as seconds from a fixed UTC reference instant. load
 * decodes all or nothing, so a single bad record rejects the whole file, which is then copied
 * aside before a save can replace it. save writes through QSaveFile, so the old file is replaced
 * only once the new content is complete, and it trims the history to the newest turns.
 */
#include "ChatArchive.h"

#include "base/Logging.h"
#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ChatArchive {
namespace {
// The zero point of the stored seconds; both conversions below measure from it.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Returns none on any structural error instead of skipping the bad record, so load can tell a
// damaged file from an empty history. An empty array decodes to an empty list.
std::optional<QList<ChatTurn>> decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    QList<ChatTurn> turns;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject record = value.toObject();
        const QJsonValue question = record.value(u"question"_s);
        const QJsonValue answer = record.value(u"answer"_s);
        const QJsonValue spoken = record.value(u"spoken"_s);
        const QJsonValue date = record.value(u"date"_s);
        if (!question.isString() || !answer.isString() || !spoken.isBool() || !date.isDouble()
            || !std::isfinite(date.toDouble()))
            return std::nullopt;
        ChatTurn turn;
        turn.question = question.toString();
        turn.answer = answer.toString();
        turn.spoken = spoken.toBool();
        turn.date = dateFromReferenceSeconds(date.toDouble());
        turns.append(turn);
    }
    return turns;
}
} // namespace

QString defaultPath()
{
    return QDir(platform::dataFolder()).filePath(u"chat.json"_s);
}

double secondsSinceReferenceDate(const QDateTime &date)
{
    // A millisecond difference divided by 1000, so a date 1500 ms after the reference gives 1.5.
    return double(referenceDate.msecsTo(date)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // About ±31,700 years: far beyond any real date, and well inside what the conversion and QDateTime hold.
    constexpr double limit = 1e12;
    // NaN maps to the reference instant itself. The 1e12 s bound becomes 1e15 ms after scaling,
    // which fits easily in qint64.
    const double bounded = std::isnan(seconds) ? 0.0 : std::clamp(seconds, -limit, limit);
    return referenceDate.addMSecs(qint64(std::llround(bounded * 1000.0)));
}

QList<ChatTurn> load(bool enabled, const QString &path)
{
    if (!enabled)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    file.close();
    if (std::optional<QList<ChatTurn>> turns = decode(data))
        return *turns;
    // Keep what the file held; the next save would otherwise overwrite it.
    const QString aside = QFileInfo(path).dir().filePath(u"chat.corrupt.json"_s);
    // QFile::copy will not overwrite an existing destination, so an older corrupt copy is removed
    // first; only the latest unreadable file is kept.
    QFile::remove(aside);
    if (!QFile::copy(path, aside))
        qCWarning(lcConversation) << "could not keep the unreadable history file aside";
    qCWarning(lcConversation) << "chat history unreadable; kept as" << aside;
    return {};
}

void save(const QList<ChatTurn> &turns, bool enabled, const QString &path)
{
    if (!enabled) {
        // Turning keeping off deletes the file outright rather than writing an empty array.
        QFile::remove(path);
        return;
    }
    QJsonArray records;
    // Starts at size minus limit when the list is longer: with 250 turns and a limit of 200,
    // records 50 to 249 are written.
    for (qsizetype i = std::max<qsizetype>(0, turns.size() - limit); i < turns.size(); ++i) {
        const ChatTurn &turn = turns.at(i);
        records.append(QJsonObject{{u"question"_s, turn.question},
                                   {u"answer"_s, turn.answer},
                                   {u"spoken"_s, turn.spoken},
                                   {u"date"_s, secondsSinceReferenceDate(turn.date)}});
    }
    // Creates the folder first, since QSaveFile cannot create its temporary file in a missing
    // directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcConversation) << "could not write the chat history:" << file.errorString();
        return;
    }
    file.write(QJsonDocument(records).toJson(QJsonDocument::Compact));
    // commit moves the finished temporary file over the target; on failure the previous file stays
    // as it was.
    if (!file.commit())
        qCWarning(lcConversation) << "could not write the chat history:" << file.errorString();
}

} // namespace ChatArchive
