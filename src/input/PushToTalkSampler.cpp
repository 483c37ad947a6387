/*
 * A timer calls sample at the sampling interval; each sample refreshes the key state and ticks the
 * detector. When the key state can report key presses, the sampler stops at rest and the next
 * press restarts it.
 */
#include "PushToTalkSampler.h"

#include "platform/KeyState.h"

PushToTalkSampler::PushToTalkSampler(std::unique_ptr<platform::KeyState> keys, QObject *parent)
    : QObject(parent)
    , m_keys(std::move(keys))
{
    // The timer dies with the sampler, so a pending tick never reaches a destroyed detector.
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &PushToTalkSampler::sample);
    m_canRest = m_keys->watchKeyPresses([this] {
        if (m_timer.isActive())
            return;
        m_timer.start();
        sample();
    });
    m_timer.start();
}

PushToTalkSampler::~PushToTalkSampler() = default;

void PushToTalkSampler::sample()
{
    m_keys->refresh();
    m_hotkey.tick(PushToTalkHotkey::Clock::now(), *m_keys);
    // An empty exception list means any held key at all keeps sampling running.
    if (m_canRest && m_hotkey.isAtRest() && !m_keys->anyKeyDownExcept({}))
        m_timer.stop();
}
