#pragma once

#include "platform/desktop/global_hot_keys.h"

#include <QList>

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

/// Global hot keys as passive key grabs on the X root window, over a connection of their own. Each key
/// is grabbed with every combination of CapsLock and NumLock, so the lock keys never hide a press.
class X11GlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT

public:
    /// Connects to `display` (the DISPLAY variable when empty); a failed connection makes every
    /// registration fail.
    explicit X11GlobalHotKeys(const QString& display = {}, QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    void registerHotKey(const QString& id, const HotKeySequence& sequence,
                        std::function<void()> onKeyDown) override;
    void unregisterAll() override;

private:
    struct Grab {
        QString id;
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::function<void()> onKeyDown;
    };

    bool connected() const;
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers);
    void readEvents();

    xcb_connection_t* m_connection = nullptr;
    _XCBKeySymbols* m_symbols = nullptr;
    std::uint32_t m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    QList<Grab> m_grabs;
};
