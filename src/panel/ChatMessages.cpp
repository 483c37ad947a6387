#include "ChatMessages.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

ChatMessages::ChatMessages(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ChatMessages::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ChatMessages::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const Message &message = m_messages.at(index.row());
    switch (role) {
    case AuthorRole:
        return message.author;
    case HeadingRole:
        return message.author.toUpper();
    case TimeRole:
        return message.time;
    case SpokenRole:
        return message.spoken;
    case TextRole:
        return message.text;
    case PelloRole:
        return message.pello;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessages::roleNames() const
{
    return {{AuthorRole, "author"}, {HeadingRole, "heading"}, {TimeRole, "time"},
            {SpokenRole, "spoken"}, {TextRole, "text"},       {PelloRole, "pello"}};
}

QList<ChatMessages::Message> ChatMessages::fromHistory(const QList<ChatTurn> &history, const QLocale &locale)
{
    QList<Message> messages;
    messages.reserve(history.size() * 2);
    for (const ChatTurn &turn : history) {
        messages.append({turn.id, false, QCoreApplication::translate("ChatView", "Du"),
                         turn.date.isValid() ? timeOfDay(turn.date, locale) : QString(), turn.spoken, turn.question});
        if (!turn.answer.isEmpty())
            messages.append(
                {turn.id, true, QCoreApplication::translate("ChatView", "Pello"), QString(), false, turn.answer});
    }
    return messages;
}

QString ChatMessages::timeOfDay(const QDateTime &date, const QLocale &locale)
{
    // The locale's short time, without seconds or a time zone where it has them (the C locale writes
    // "HH:mm:ss"): its hour form, its minutes and, where it uses one, its day period.
    static const QRegularExpression seconds(u"[:.\\s]*s+"_s);
    static const QRegularExpression zone(u"\\s*t+"_s);
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds).remove(zone);
    format = format.trimmed();
    if (format.isEmpty())
        format = u"HH:mm"_s;
    return locale.toString(date.toLocalTime().time(), format);
}

void ChatMessages::update(const QList<ChatTurn> &history)
{
    const QList<Message> next = fromHistory(history, m_locale);
    const auto sameEntry = [](const Message &a, const Message &b) { return a.turn == b.turn && a.pello == b.pello; };

    // The entries both lists share from the start keep their rows (a growing answer changes in place);
    // whatever follows is removed and the new tail inserted. Appending a turn or an answer, the usual
    // change, is one insertion at the end.
    qsizetype common = 0;
    while (common < m_messages.size() && common < next.size() && sameEntry(m_messages[common], next[common]))
        ++common;
    for (qsizetype row = 0; row < common; ++row) {
        if (m_messages[row] == next[row])
            continue;
        m_messages[row] = next[row];
        const QModelIndex changed = index(int(row));
        Q_EMIT dataChanged(changed, changed);
    }
    if (common < m_messages.size()) {
        beginRemoveRows({}, int(common), int(m_messages.size() - 1));
        m_messages.resize(common);
        endRemoveRows();
    }
    if (common < next.size()) {
        beginInsertRows({}, int(common), int(next.size() - 1));
        m_messages.append(next.mid(common));
        endInsertRows();
    }
}
