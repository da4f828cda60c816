/*
 * Stands in for the desktop's window, tray icon and global hot keys, so a test can drive them
 * without a real desktop. Calls from the code under test land in public fields the test reads,
 * while the press and click methods send input back as signals or stored handlers. Flags such as
 * `available`, `iconReadable` and `taken` are set beforehand to choose the failures.
 */
#pragma once

#include "platform/desktop/global_hot_keys.h"
#include "platform/desktop/tray_icon.h"
#include "platform/desktop/window_control.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <stdexcept>

/// Records what was done to the window, as "show", "hide", "size 800x1000" and so on.
class FakeWindowControl final : public WindowControl {
public:
    void ensureInitialized() override { actions.append(QStringLiteral("init")); }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void show() override { actions.append(QStringLiteral("show")); }
    void hide() override { actions.append(QStringLiteral("hide")); }
    void focus() override { actions.append(QStringLiteral("focus")); }
    void minimize() override { actions.append(QStringLiteral("minimize")); }
    void setSize(QSize size) override {
        actions.append(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
    }
    // These three leave no trace in `actions`, so a test comparing the whole list need not expect
    // them.
    void setAlwaysOnTop(bool) override {}
    void setSkipTaskbar(bool) override {}
    void setTitleBarNormal() override {}

    /// The close button, with closing prevented or not.
    void pressClose() {
        // A prevented close adds nothing to `actions` itself; entries after it come from whoever
        // handles the signal.
        if (preventClose) {
            Q_EMIT closeRequested();
        } else {
            actions.append(QStringLiteral("closed"));
        }
    }

    QStringList actions;
    bool preventClose = false;
};

class FakeTrayIcon final : public TrayIcon {
public:
    bool isAvailable() const override { return available; }
    void setIcon(const QString& path) override {
        if (!iconReadable) {
            throw std::runtime_error(("cannot read " + path).toStdString());
        }
    }
    void setMenu(const QList<TrayMenuEntry>& entries) override {
        menu = entries;
        // Counts repeats too, so setting an identical menu twice gives 2.
        ++menuSets;
    }
    void popUpMenu() override { ++popUps; }
    void showMessage(const QString& title, const QString& message) override {
        messages.append(title + QStringLiteral(": ") + message);
    }

    // The key is not checked against `menu`.
    void click(const QString& key) { Q_EMIT menuItemClicked(key); }
    void leftClick() { Q_EMIT leftMouseDown(); }

    bool available = true;
    bool iconReadable = true;
    QList<TrayMenuEntry> menu;
    int menuSets = 0;
    int popUps = 0;
    QStringList messages;
};

/// Hot keys pressed by the test; keys listed in `taken` fail to register as if grabbed elsewhere.
class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    void registerHotKey(const QString&, const HotKeySequence& sequence,
                        std::function<void()> onKeyDown) override {
        // Throws before storing, so `press` returns false for a taken key while earlier
        // registrations stay.
        if (taken.contains(sequence.keysym)) {
            throw std::runtime_error("the key is already grabbed by another program");
        }
        // Keyed by keysym alone: a second sequence on the same letter replaces the first, whatever
        // its modifiers.
        handlers.insert(sequence.keysym, std::move(onKeyDown));
    }
    void unregisterAll() override { handlers.clear(); }

    /// Presses Super+Shift and the letter `key`; false when that key is not registered.
    bool press(char key) {
        const auto it = handlers.constFind(static_cast<std::uint32_t>(key));
        if (it == handlers.cend()) {
            return false;
        }
        // Copied because the handler may call `unregisterAll`, which would destroy the stored
        // function while it runs.
        const std::function<void()> handler = it.value();
        handler();
        return true;
    }

    QHash<std::uint32_t, std::function<void()>> handlers;
    QList<std::uint32_t> taken;
};
