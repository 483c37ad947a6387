/*
 * Presents the shared state to the notch's QML: the current form, the status and detail wording
 * and colours for each phase, and actions that open or close panels or quit. Changes to the four
 * inputs of NotchLayout::form go through updateForm, which emits formChanged only when the
 * computed form differs from the cached one. Phase, acting, transcript, reply and microphone
 * changes, and the transcript setting, only emit detailsChanged, so QML re-reads every text and
 * colour property.
 */
#include "NotchViewModel.h"

#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "panel/PanelActions.h"
#include "panel/Theme.h"

using namespace Qt::StringLiterals;
using Kind = PelloPhase::Kind;

NotchViewModel::NotchViewModel(PelloState &state, PelloSettings &settings, NotchLayout layout, PanelActions *actions,
                               QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_settings(settings)
    , m_layout(layout)
    , m_actions(actions)
    , m_form(NotchLayout::form(state))
{
    // Only these four signals can change the form, because they are exactly the inputs of
    // NotchLayout::form.
    for (auto signal : {&PelloState::panelChanged, &PelloState::noticeChanged, &PelloState::isBusyChanged,
                        &PelloState::hoveringChanged})
        connect(&m_state, signal, this, &NotchViewModel::updateForm);
    for (auto signal : {&PelloState::phaseChanged, &PelloState::actingChanged, &PelloState::transcriptChanged,
                        &PelloState::replyChanged, &PelloState::micLiveChanged})
        connect(&m_state, signal, this, &NotchViewModel::detailsChanged);
    connect(&m_settings, &PelloSettings::showTranscriptChanged, this, &NotchViewModel::detailsChanged);
}

void NotchViewModel::updateForm()
{
    const NotchLayout::Form form = NotchLayout::form(m_state);
    if (form == m_form)
        return;
    m_form = form;
    Q_EMIT formChanged();
}

QString NotchViewModel::logoPhase() const
{
    // Idle while acting shows the thinking animation, matching the working label and detail text.
    if (m_state.phase().kind() == Kind::Idle && m_state.acting())
        return u"thinking"_s;
    return m_state.phase().name();
}

QString NotchViewModel::statusLabel() const
{
    switch (m_state.phase().kind()) {
    case Kind::Idle:
        return m_state.acting() ? tr("ARBEITET") : QString();
    case Kind::Listening:
        return tr("HÖRT ZU");
    case Kind::Dictating:
        return tr("DIKTAT");
    case Kind::Thinking:
        return tr("DENKT NACH");
    case Kind::Speaking:
        return tr("ANTWORTET");
    case Kind::Failed:
        return tr("FEHLER");
    }
    return {};
}

QColor NotchViewModel::statusColor() const
{
    return m_state.phase().kind() == Kind::Failed ? failureColor() : Theme::blue();
}

bool NotchViewModel::showsKeyHint() const
{
    // The key hint appears only when nothing is going on: idle and not acting.
    return m_state.phase().kind() == Kind::Idle && !m_state.acting();
}

QString NotchViewModel::detailText() const
{
    const QString transcript = m_state.transcript();
    switch (m_state.phase().kind()) {
    case Kind::Idle:
        return m_state.acting() ? tr("Ich bin dran …") : QString();
    case Kind::Listening:
        if (!transcript.isEmpty())
            return transcript;
        // Before the microphone is live, an empty listening phase reads as connecting.
        return m_state.micLive() ? tr("Ich höre zu …") : tr("Verbinde …");
    case Kind::Dictating:
        return transcript.isEmpty() ? tr("Ich schreibe mit …") : transcript;
    case Kind::Thinking:
        return transcript.isEmpty() ? u"…"_s : transcript;
    case Kind::Speaking:
        // With the transcript setting off, the reply text is replaced by a generic speaking line.
        return m_settings.showTranscript() ? m_state.reply() : tr("Pello spricht …");
    case Kind::Failed:
        return m_state.phase().message();
    }
    return {};
}

QColor NotchViewModel::detailColor() const
{
    switch (m_state.phase().kind()) {
    case Kind::Idle:
        return Theme::textSecondary();
    case Kind::Listening:
    case Kind::Dictating:
        // Placeholder text is dimmed to 45 % white; a real transcript is shown at 95 %.
        return Theme::white(m_state.transcript().isEmpty() ? 0.45 : 0.95);
    case Kind::Thinking:
        return Theme::white(0.45);
    case Kind::Speaking:
        return Theme::white(0.95);
    case Kind::Failed:
        return failureColor();
    }
    return Theme::textSecondary();
}

bool NotchViewModel::dictating() const
{
    return m_state.phase().kind() == Kind::Dictating;
}

void NotchViewModel::openChat()
{
    m_state.setPanel(PelloPanel::Chat);
}

void NotchViewModel::openSettings()
{
    m_state.setPanel(PelloPanel::Settings);
}

void NotchViewModel::closePanel()
{
    m_state.setPanel(std::nullopt);
}

void NotchViewModel::setMenuArea(const QRectF &area)
{
    // Every empty rectangle is stored as the null QRectF, so empty areas at different positions
    // compare equal and emit nothing.
    const QRectF normalised = area.isEmpty() ? QRectF() : area;
    if (normalised == m_menuArea)
        return;
    m_menuArea = normalised;
    Q_EMIT menuAreaChanged();
}

void NotchViewModel::quit()
{
    // Actions are optional: without them, or without a quit callback, quit does nothing.
    if (m_actions && m_actions->quit)
        m_actions->quit();
}
