#pragma once

#include "app/PelloTypes.h"

#include <QList>
#include <QString>

// The chat history on disk: chat.json in Pello's data folder, the newest 200 turns.
namespace ChatArchive {

inline constexpr int limit = 200;

// chat.json in Pello's data folder.
[[nodiscard]] QString defaultPath();

// Empty when keeping is off, the file is missing, or it does not decode. A file that exists but does
// not decode is kept aside as chat.corrupt.json, so the next save cannot destroy what it held.
[[nodiscard]] QList<ChatTurn> load(bool enabled, const QString &path = defaultPath());

// Keeping on: atomically replaces the file with the newest turns. Keeping off: deletes the file.
// Errors are swallowed.
void save(const QList<ChatTurn> &turns, bool enabled, const QString &path = defaultPath());

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC.
[[nodiscard]] double secondsSinceReferenceDate(const QDateTime &date);
[[nodiscard]] QDateTime dateFromReferenceSeconds(double seconds);

} // namespace ChatArchive
