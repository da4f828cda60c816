#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// A key with its modifiers, as X11 names them: a keysym and a modifier mask.
struct HotKeySequence {
    static constexpr std::uint16_t kShift = 1 << 0;
    static constexpr std::uint16_t kControl = 1 << 2;
    static constexpr std::uint16_t kAlt = 1 << 3;
    static constexpr std::uint16_t kSuper = 1 << 6;

    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;

    /// Reads "Super+Shift+B": modifiers Super (also Meta, Cmd), Shift, Ctrl (Control), Alt, then one key:
    /// a letter, a digit, F1 to F12 or Space. Nothing when the text is not of that form.
    static std::optional<HotKeySequence> parse(const QString& text);

    bool operator==(const HotKeySequence&) const = default;
};
