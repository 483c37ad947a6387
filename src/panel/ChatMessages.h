#pragma once

#include "app/PelloTypes.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The chat's entries derived from the history: the question of each turn, then its answer once there is
// one. Updates are applied as row changes, so the list animates what was added or removed and keeps
// the delegates of unchanged entries.
class ChatMessages : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ChatModel")
public:
    enum Role {
        AuthorRole = Qt::UserRole + 1,
        HeadingRole,
        TimeRole,
        SpokenRole,
        TextRole,
        PelloRole,
    };

    // One entry as the view draws it.
    struct Message
    {
        QUuid turn;
        bool pello = false;
        QString author;
        QString time; // empty: no time shown
        bool spoken = false;
        QString text;

        friend bool operator==(const Message &, const Message &) = default;
    };

    explicit ChatMessages(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Message> &messages() const { return m_messages; }
    // Replaces the entries with those of `history`, as row insertions, removals and changes.
    void update(const QList<ChatTurn> &history);

    // The entries of `history` with times written for `locale`.
    [[nodiscard]] static QList<Message> fromHistory(const QList<ChatTurn> &history, const QLocale &locale);
    // Hour and minute of `date` in local time, the way `locale` writes a time of day ("14:05", "2:05 PM").
    [[nodiscard]] static QString timeOfDay(const QDateTime &date, const QLocale &locale);

    void setLocale(const QLocale &locale) { m_locale = locale; }

private:
    QList<Message> m_messages;
    QLocale m_locale;
};
