#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

/// Holds the gateway's answers back until opened, so a test can act while a request runs.
class GatewayGate {
public:
    void open() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /// Blocks the server thread until the gate opens (at most 20 s).
    void pass() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};
