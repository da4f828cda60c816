#pragma once

#include "platform/desktop/hot_key_sequence.h"

#include <QObject>
#include <QString>

#include <functional>

/// System-wide hot keys: they fire whichever application is frontmost.
class GlobalHotKeys : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~GlobalHotKeys() override;

    /// Grabs `sequence` under `id`; `onKeyDown` runs on each press. Throws std::runtime_error when the
    /// key cannot be grabbed (another client holds it, no display); nothing stays grabbed then.
    virtual void registerHotKey(const QString& id, const HotKeySequence& sequence,
                                std::function<void()> onKeyDown) = 0;
    /// Releases every hot key this process holds.
    virtual void unregisterAll() = 0;
};
