/*
 * Walks the name one UTF-16 unit at a time and either copies the unit or writes a visible escape
 * for it.
 */
#include "core/helpers/prompt_name.h"

QString PromptName::escaped(QStringView name) {
    QString shown;
    shown.reserve(name.size());
    for (const QChar character : name) {
        const char16_t unit = character.unicode();
        const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        const bool separatorOrBidi = unit == 0x061C || unit == 0x200E || unit == 0x200F || unit == 0x2028 ||
                                     unit == 0x2029 || (unit >= 0x202A && unit <= 0x202E) ||
                                     (unit >= 0x2066 && unit <= 0x2069);
        // Tested ahead of the control range, which also covers 0x0A and would write \x0a.
        if (unit == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (unit == u'"') {
            shown += QStringLiteral("\\\"");
        } else if (control) {
            shown += QStringLiteral("\\x%1").arg(quint16(unit), 2, 16, QLatin1Char('0'));
        } else if (separatorOrBidi) {
            shown += QStringLiteral("\\u%1").arg(quint16(unit), 4, 16, QLatin1Char('0'));
        } else {
            // Both halves of a surrogate pair come through here one after the other, so an emoji
            // stays whole.
            shown += character;
        }
    }
    return shown;
}
