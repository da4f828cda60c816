#pragma once

#include "host/dictation/text_paster.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>

class Clock;
class QMimeData;
class ScheduledCall;

/// Pastes on X11: the text goes onto the clipboard and the PRIMARY selection, and 100 ms later the keys
/// the front window pastes with follow through XTest: Shift+Insert in a terminal, Ctrl+V elsewhere. A second
/// after another program has fetched the text, the clipboard and the selection get back what they held
/// before, unless something else changed them; text nobody fetched stays, for the user to paste by hand.
class X11TextPaster final : public TextPaster, private QAbstractNativeEventFilter {
public:
    static constexpr std::chrono::milliseconds kKeyDelay{100};
    static constexpr std::chrono::milliseconds kRestoreDelay{1000};

    /// A key pressed while a modifier is held, both as keysyms.
    struct PasteKeys {
        std::uint32_t modifier;
        std::uint32_t key;
        bool operator==(const PasteKeys&) const = default;
    };

    explicit X11TextPaster(Clock& clock);
    ~X11TextPaster() override;

    QCoro::Task<> paste(QString text) override;

    /// Shift+Insert for a terminal's WM_CLASS (instance and class names), else Ctrl+V.
    static PasteKeys pasteKeysFor(const QStringList& windowClass);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void restore();
    static void postKeys(PasteKeys keys);

    Clock& m_clock;
    // What the clipboard and the selection held before the first paste that is not given back yet.
    std::unique_ptr<QMimeData> m_earlierClipboard;
    std::unique_ptr<QMimeData> m_earlierSelection;
    // The clipboard owns what it holds and drops it when another program takes the clipboard over.
    QPointer<QMimeData> m_offeredClipboard;
    QPointer<QMimeData> m_offeredSelection;
    std::uint32_t m_clipboardAtom = 0;
    std::unique_ptr<ScheduledCall> m_restore;
};
