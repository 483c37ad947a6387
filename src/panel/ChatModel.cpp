/*
 * Follows the panel state's history and phase: each history change is mirrored into the
 * ChatMessages list, and each change of either recomputes waiting, thinking, canSend and showsList
 * in refresh. refresh emits only the flags that actually changed. Sending always goes through the
 * panel's send. setPanel replaces the state connections, so after a switch only the new panel's
 * state drives the list and the flags.
 */
#include "ChatModel.h"

#include "PanelModel.h"

#include "app/PelloState.h"

#include <QCoreApplication>

ChatModel::ChatModel(QObject *parent)
    : QObject(parent)
    , m_messages(this)
{
}

void ChatModel::setPanel(PanelModel *panel)
{
    if (m_panel == panel)
        return;
    // Connections to the previous panel's state go first, so its history no longer reaches this
    // list.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_panel = panel;
    if (panel) {
        PelloState *state = panel->state();
        m_connections << connect(state, &PelloState::historyChanged, this, &ChatModel::historyChanged)
                      << connect(state, &PelloState::phaseChanged, this, &ChatModel::phaseChanged);
    }
    // Also runs without a panel: the list is then emptied as a row removal.
    m_messages.update(panel ? panel->state()->history() : QList<ChatTurn>{});
    Q_EMIT panelChanged();
    refresh();
}

void ChatModel::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
    refresh();
}

QStringList ChatModel::examples()
{
    return {
        QCoreApplication::translate("ChatView", "Erklär mir, was ich hier gerade sehe."),
        QCoreApplication::translate("ChatView",
                                    "Zeig mir Schritt für Schritt, wie ich eine Ebene in After Effects animiere."),
        QCoreApplication::translate("ChatView", "Öffne Firefox und such mir einen Flug nach Lissabon im Mai."),
    };
}

bool ChatModel::submit()
{
    // canSend is true only when the last refresh found a state, no answer on its way and a draft
    // that is not blank.
    if (!m_canSend)
        return false;
    // The text is taken before setDraft clears m_draft; that setDraft call also refreshes, turning
    // canSend off.
    const QString text = m_draft.trimmed();
    setDraft(QString());
    m_panel->send(text);
    return true;
}

void ChatModel::sendExample(const QString &text)
{
    if (m_panel)
        m_panel->send(text);
}

void ChatModel::historyChanged()
{
    if (m_panel)
        m_messages.update(m_panel->state()->history());
    refresh();
    Q_EMIT conversationChanged();
}

void ChatModel::phaseChanged()
{
    refresh();
    Q_EMIT conversationChanged();
}

void ChatModel::refresh()
{
    const PelloState *state = m_panel ? m_panel->state() : nullptr;
    // Without a panel the phase counts as Idle, so nothing is waiting.
    const auto phase = state ? state->phase().kind() : PelloPhase::Kind::Idle;
    const bool thinking = phase == PelloPhase::Kind::Thinking;
    const bool waiting = thinking || phase == PelloPhase::Kind::Speaking;
    const bool canSend = state && !waiting && !m_draft.trimmed().isEmpty();
    // Example: empty history and phase Thinking give showsList true, so the typing row shows
    // instead of the empty state.
    const bool showsList = state && (waiting || !state->history().isEmpty());

    if (waiting != m_waiting || thinking != m_thinking) {
        m_waiting = waiting;
        m_thinking = thinking;
        Q_EMIT activityChanged();
    }
    if (canSend != m_canSend) {
        m_canSend = canSend;
        Q_EMIT canSendChanged();
    }
    if (showsList != m_showsList) {
        m_showsList = showsList;
        Q_EMIT showsListChanged();
    }
}
