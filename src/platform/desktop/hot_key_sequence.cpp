/*
 * Turns hot key text into an X11 keysym and modifier mask. The text is split at each plus sign;
 * every part before the last must be a modifier, and the last goes to the key lookup. One unknown
 * part rejects the whole text.
 */
#include "platform/desktop/hot_key_sequence.h"

#include <QStringList>

namespace {

constexpr std::uint32_t kKeysymSpace = 0x20;
// Function key keysyms are consecutive, so F5 gives 0xffbe + 4 = 0xffc2.
constexpr std::uint32_t kKeysymF1 = 0xffbe;

std::optional<std::uint32_t> keysymOf(const QString& key) {
    if (key.size() == 1) {
        const QChar c = key.at(0).toLower();
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            // Latin letters and digits have their character code as keysym; lowered first, "B"
            // gives 0x62.
            return c.unicode();
        }
        return std::nullopt;
    }
    const QString lower = key.toLower();
    if (lower == u"space") {
        return kKeysymSpace;
    }
    if (lower.startsWith(u'f')) {
        bool ok = false;
        const int number = lower.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 12) {
            return kKeysymF1 + static_cast<std::uint32_t>(number - 1);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<HotKeySequence> HotKeySequence::parse(const QString& text) {
    // Empty text still yields one empty part, which the key lookup rejects, as it does for
    // "Super+".
    const QStringList parts = text.split(u'+');
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    HotKeySequence sequence;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString modifier = parts.at(i).trimmed().toLower();
        if (modifier == u"super" || modifier == u"meta" || modifier == u"cmd") {
            sequence.modifiers |= kSuper;
        } else if (modifier == u"shift") {
            sequence.modifiers |= kShift;
        } else if (modifier == u"ctrl" || modifier == u"control") {
            sequence.modifiers |= kControl;
        } else if (modifier == u"alt") {
            sequence.modifiers |= kAlt;
        } else {
            return std::nullopt;
        }
    }
    const std::optional<std::uint32_t> keysym = keysymOf(parts.last().trimmed());
    if (!keysym) {
        return std::nullopt;
    }
    sequence.keysym = *keysym;
    return sequence;
}
