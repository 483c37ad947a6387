#pragma once

#include "ChatMessages.h"
#include "PanelModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The chat view's own state and rules: the draft being typed, whether it may be sent, whether the list
// or the empty state shows, and the messages. One per chat view, so the draft goes when the view goes.
class ChatModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PanelModel *panel READ panel WRITE setPanel NOTIFY panelChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY activityChanged)
    Q_PROPERTY(bool thinking READ thinking NOTIFY activityChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool showsList READ showsList NOTIFY showsListChanged)
    Q_PROPERTY(QStringList examples READ examples CONSTANT)
    Q_PROPERTY(ChatMessages *messages READ messages CONSTANT)
public:
    explicit ChatModel(QObject *parent = nullptr);

    [[nodiscard]] PanelModel *panel() const { return m_panel; }
    void setPanel(PanelModel *panel);

    [[nodiscard]] QString draft() const { return m_draft; }
    void setDraft(const QString &draft);

    // An answer is on its way: the agent thinks or speaks.
    [[nodiscard]] bool waiting() const { return m_waiting; }
    // The agent thinks: the typing row shows.
    [[nodiscard]] bool thinking() const { return m_thinking; }
    // The draft holds more than white space and no answer is on its way.
    [[nodiscard]] bool canSend() const { return m_canSend; }
    // The message list instead of the empty state: there is history, or an answer is on its way.
    [[nodiscard]] bool showsList() const { return m_showsList; }
    // What the empty state offers to ask.
    [[nodiscard]] static QStringList examples();
    [[nodiscard]] ChatMessages *messages() { return &m_messages; }

    // Sends the draft, trimmed, and empties it; does nothing (the draft stays) unless it can be sent.
    // True when it was sent.
    Q_INVOKABLE bool submit();
    // Sends an example at once; the draft is left as it is.
    Q_INVOKABLE void sendExample(const QString &text);

Q_SIGNALS:
    void panelChanged();
    void draftChanged();
    void activityChanged();
    void canSendChanged();
    void showsListChanged();
    // The history or the phase changed: the list follows to its end.
    void conversationChanged();

private:
    void historyChanged();
    void phaseChanged();
    // Recomputes the derived flags and announces those that changed.
    void refresh();

    QPointer<PanelModel> m_panel;
    QString m_draft;
    bool m_waiting = false;
    bool m_thinking = false;
    bool m_canSend = false;
    bool m_showsList = false;
    ChatMessages m_messages;
    QList<QMetaObject::Connection> m_connections;
};
