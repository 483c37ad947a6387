#include "PushToTalkHotkey.h"

#include "base/Logging.h"
#include "platform/KeyState.h"

#include <QDebug>

#include <array>

namespace {

using namespace platform;

// Keys that may be down without counting as other input: the gesture's own modifiers, the other modifiers
// (their presence is judged by the flags), and Escape.
constexpr std::array<quint16, 11> ignoredKeys = {
    keycode::control,  keycode::rightControl, keycode::option, keycode::rightOption,
    keycode::command,  keycode::rightCommand, keycode::shift,  keycode::rightShift,
    keycode::capsLock, keycode::function,     keycode::escape,
};

template<typename Callback, typename... Args>
void call(const Callback &callback, Args... args)
{
    if (callback)
        callback(args...);
}

} // namespace

void PushToTalkHotkey::tick(TimePoint now, KeyState &keys)
{
    // The other-input test costs a pointer query: at most once per sample, and only where it decides.
    std::optional<bool> other;
    const auto otherInputDown = [&] {
        if (!other)
            other = keys.anyKeyDownExcept(ignoredKeys) || keys.anyMouseButtonDown();
        return *other;
    };

    const quint64 flags = keys.modifierFlags();
    const bool control = flags & modifier::control;
    const bool option = flags & modifier::option;
    const bool shift = flags & modifier::shift;
    const bool command = flags & modifier::command;

    // Control hold tracking, for the early signal.
    bool excluded = false;
    if (control && !shift && !command) {
        if (!m_controlSince)
            m_controlSince = now;
        if (!m_preparedForThisPress && now - *m_controlSince >= controlDownDelay && !otherInputDown()) {
            m_preparedForThisPress = true;
            call(onControlDown);
        }
    } else {
        m_controlSince.reset();
        m_preparedForThisPress = false;
        excluded = shift || command;
    }

    // Escape edges belong to the Escape rule only while no press is active.
    const bool escape = keys.isKeyDown(keycode::escape);
    const bool escapeEdge = escape && !m_escapeWasDown;
    m_escapeWasDown = escape;
    if (escapeEdge && !m_active)
        call(onEscape);

    if (!m_active) {
        if (!control && !option)
            m_blocked = false;
        if (control && !excluded && !m_blocked) {
            if (otherInputDown()) {
                // Control+C or a Control-click: not a gesture, and none until Control is let go.
                m_blocked = true;
                m_candidate.reset();
                return;
            }
            const Mode mode = option ? Mode::Pello : Mode::Dictation;
            if (!m_candidate || m_candidate->mode != mode) {
                m_candidate = Candidate{mode, now};
                return;
            }
            if (now - m_candidate->since >= (mode == Mode::Pello ? pelloDelay : dictationDelay)) {
                m_candidate.reset();
                m_active = mode;
                qCDebug(lcInput) << "press" << mode;
                call(onPress, mode);
            }
            return;
        }
        m_candidate.reset();
        return;
    }

    const Mode mode = *m_active;
    const bool continues = mode == Mode::Pello ? control && option : control;
    if (!continues) {
        m_active.reset();
        m_blocked = true;
        qCDebug(lcInput) << "release" << mode;
        call(onRelease, mode);
    } else if (mode == Mode::Pello && otherInputDown()) {
        // Typing or clicking means the user is doing something else with these modifiers.
        m_active.reset();
        m_blocked = true;
        qCDebug(lcInput) << "abort" << mode;
        call(onAbort, mode);
    }
}

QDebug operator<<(QDebug debug, PushToTalkHotkey::Mode mode)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << (mode == PushToTalkHotkey::Mode::Pello ? "pello" : "dictation");
    return debug;
}
