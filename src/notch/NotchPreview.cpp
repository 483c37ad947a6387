/*
 * Puts the shared state into one named preview and keeps it there. A 120 ms timer then feeds a
 * random voice level while the phase is listening or speaking, so the level display moves in
 * screenshots. The timer runs for the object's lifetime, but in other phases it changes nothing.
 */
#include "NotchPreview.h"

#include "app/PelloState.h"

#include <QCoreApplication>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

NotchPreview::NotchPreview(PelloState &state, const QString &name, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    apply(state, name);
    m_levelTimer.setInterval(120);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        const auto kind = m_state.phase().kind();
        if (kind == PelloPhase::Kind::Listening || kind == PelloPhase::Kind::Speaking)
            m_state.setLevel(0.35 + QRandomGenerator::global()->bounded(0.6));
    });
    m_levelTimer.start();
}

void NotchPreview::apply(PelloState &state, const QString &name)
{
    // Translated once, up front, because both the listening and the thinking previews show it as
    // the transcript.
    const QString question = QCoreApplication::translate("NotchPreview", "Wie lege ich hier eine neue Rechnung an?");
    // Each name sets only the fields it needs; peek touches nothing but hovering.
    if (name == u"peek") {
        state.setHovering(true);
    } else if (name == u"listening") {
        state.setPhase(PelloPhase::Kind::Listening);
        state.setTranscript(question);
    } else if (name == u"thinking") {
        state.setPhase(PelloPhase::Kind::Thinking);
        state.setTranscript(question);
    } else if (name == u"speaking") {
        state.setPhase(PelloPhase::Kind::Speaking);
        state.setReply(QCoreApplication::translate(
            "NotchPreview", "Klick oben links auf „Neu“ und wähle dann „Rechnung“. Ich zeige dir, wo."));
    } else if (name == u"failed") {
        // The failed phase carries its own message, which the detail text shows.
        state.setPhase(PelloPhase::failed(
            QCoreApplication::translate("NotchPreview", "Keine Verbindung. Ich versuche es gleich noch einmal.")));
    }
}
