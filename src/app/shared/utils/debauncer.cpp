/*
 * Each call drops the scheduled one before it, so only a burst's last action runs.
 */
#include "shared/utils/debauncer.h"

#include "core/constants/durations.h"

Debauncer::Debauncer(Clock& clock) : m_clock(clock) {}

void Debauncer::debounce(std::function<void()> action) {
    m_pending.reset();
    m_pending = m_clock.schedule(Durations::kDebounce, std::move(action));
}

void Debauncer::cancel() {
    m_pending.reset();
}
