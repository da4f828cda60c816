#include "shared/utils/frame_ticker.h"

namespace {

std::chrono::milliseconds toMs(std::chrono::microseconds value) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(value);
}

}  // namespace

FrameTicker::FrameTicker(Clock& clock, FrameCallback onFrame, std::chrono::milliseconds frame)
    : m_clock(clock), m_onFrame(std::move(onFrame)), m_frame(frame) {}

void FrameTicker::start() {
    m_startedAt = m_clock.monotonic();
    m_lastFrameAt = m_startedAt;
    scheduleNext();
}

void FrameTicker::stop() {
    m_next.reset();
}

void FrameTicker::setFrame(std::chrono::milliseconds frame) {
    if (frame == m_frame) {
        return;
    }
    m_frame = frame;
    if (isRunning()) {
        scheduleNext();
    }
}

std::chrono::milliseconds FrameTicker::elapsed() const {
    return isRunning() ? toMs(m_clock.monotonic() - m_startedAt) : std::chrono::milliseconds::zero();
}

void FrameTicker::scheduleNext() {
    std::chrono::milliseconds delay = m_frame;
    if (m_frame >= kGridFrame && m_frame % kGridFrame == std::chrono::milliseconds::zero()) {
        // On the grid: a frame of a few of its frames ticks with every such one of them.
        delay = m_frame - toMs(m_clock.monotonic()) % m_frame;
    }
    m_next = m_clock.schedule(delay, [this] { frame(); });
}

void FrameTicker::frame() {
    const std::chrono::microseconds now = m_clock.monotonic();
    const auto sinceLast = toMs(now - m_lastFrameAt);
    m_lastFrameAt = now;
    // Scheduled before the callback runs, so a stop() inside it is final.
    scheduleNext();
    m_onFrame(toMs(now - m_startedAt), sinceLast);
}
