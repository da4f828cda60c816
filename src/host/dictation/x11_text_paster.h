#pragma once

#include "host/dictation/text_paster.h"

#include <memory>

class Clock;
class QMimeData;
class ScheduledCall;

/// Pastes on X11: the text goes onto the clipboard, Ctrl+V follows 100 ms later through XTest, and a
/// second after it the clipboard gets back what it held before, unless something else changed it.
class X11TextPaster final : public TextPaster {
public:
    static constexpr std::chrono::milliseconds kKeyDelay{100};
    static constexpr std::chrono::milliseconds kRestoreDelay{1000};

    explicit X11TextPaster(Clock& clock);
    ~X11TextPaster() override;

    QCoro::Task<> paste(QString text) override;

private:
    void postControlV();

    Clock& m_clock;
    std::unique_ptr<QMimeData> m_earlier;
    std::unique_ptr<ScheduledCall> m_restore;
};
