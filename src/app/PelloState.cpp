/*
 * Implements the observable assistant state. Every setter hands its field, the new value and the
 * matching change signal to one assign template, so equality filtering, the order of willChange
 * before the write, and the derived isBusy notification all live in one place. The string setters
 * that QML uses turn names into the panel and settings-page enums and then call the typed setters.
 */
#include "PelloState.h"

PelloState::PelloState(QObject *parent)
    : QObject(parent)
{
}

template<typename T, typename Signal>
void PelloState::assign(T &field, const T &value, Signal changed)
{
    // Equal values emit nothing, so writing the same level twice stays silent. Equality uses each
    // type's operator==, which for history compares every turn, id and date included.
    if (field == value)
        return;
    // Busy is read before the write so that a flip can be seen. Moving phase from idle to thinking
    // with acting false goes from false to true and emits willChange, phaseChanged, then
    // isBusyChanged. Setting acting while already thinking keeps busy true and skips
    // isBusyChanged.
    const bool wasBusy = isBusy();
    // willChange fires while the old value is still stored, so listeners can still read the
    // previous state.
    Q_EMIT willChange();
    field = value;
    Q_EMIT(this->*changed)();
    if (isBusy() != wasBusy)
        Q_EMIT isBusyChanged();
}

void PelloState::setPhase(const PelloPhase &phase)
{
    assign(m_phase, phase, &PelloState::phaseChanged);
}
void PelloState::setLevel(double level)
{
    assign(m_level, level, &PelloState::levelChanged);
}
void PelloState::setTranscript(const QString &transcript)
{
    assign(m_transcript, transcript, &PelloState::transcriptChanged);
}
void PelloState::setReply(const QString &reply)
{
    assign(m_reply, reply, &PelloState::replyChanged);
}
void PelloState::setHovering(bool hovering)
{
    assign(m_hovering, hovering, &PelloState::hoveringChanged);
}
void PelloState::setPanel(std::optional<PelloPanel> panel)
{
    assign(m_panel, panel, &PelloState::panelChanged);
}
void PelloState::setSettingsPage(SettingsPage page)
{
    assign(m_settingsPage, page, &PelloState::settingsPageChanged);
}
void PelloState::setHistory(const QList<ChatTurn> &history)
{
    assign(m_history, history, &PelloState::historyChanged);
}
void PelloState::setUsage(const PelloUsage &usage)
{
    assign(m_usage, usage, &PelloState::usageChanged);
}
void PelloState::setMicLive(bool live)
{
    assign(m_micLive, live, &PelloState::micLiveChanged);
}
void PelloState::setActing(bool acting)
{
    assign(m_acting, acting, &PelloState::actingChanged);
}
void PelloState::setNotice(const std::optional<PelloNotice> &notice)
{
    assign(m_notice, notice, &PelloState::noticeChanged);
}
void PelloState::setConnection(const PelloConnection &connection)
{
    assign(m_connection, connection, &PelloState::connectionChanged);
}
void PelloState::setPointer(const std::optional<PelloPointer> &pointer)
{
    assign(m_pointer, pointer, &PelloState::pointerChanged);
}

bool PelloState::isBusy() const
{
    return m_phase.kind() != PelloPhase::Kind::Idle || m_acting;
}

QString PelloState::panelName() const
{
    // An empty optional yields an empty string, the QML form of no panel.
    return m_panel ? Panels::rawValue(*m_panel) : QString();
}

void PelloState::setPanelName(const QString &name)
{
    // Any name that matches no panel, the empty string included, becomes an empty optional and
    // closes the panel; "chat" opens the chat panel.
    setPanel(Panels::fromRawValue(name));
}

QString PelloState::settingsPageName() const
{
    return SettingsPages::rawValue(m_settingsPage);
}

void PelloState::setSettingsPageName(const QString &name)
{
    // Unlike the panel, an unknown name is ignored and the current page stays, because the page
    // cannot be empty.
    if (const auto page = SettingsPages::fromRawValue(name))
        setSettingsPage(*page);
}

QVariantList PelloState::historyList() const
{
    // Builds a fresh list on each read and wraps every turn as a gadget value that QML can read
    // field by field.
    QVariantList list;
    list.reserve(m_history.size());
    for (const ChatTurn &turn : m_history)
        list.append(QVariant::fromValue(turn));
    return list;
}
