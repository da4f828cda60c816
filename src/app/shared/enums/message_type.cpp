/*
 * Gives a message type two kinds of text. toString returns a fixed name that is the same in every
 * language, while messageTypeTitle takes a title from the localized texts that kitTexts finds for
 * the context widget.
 */
#include "shared/enums/message_type.h"

#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"

QString toString(MessageType type) {
    switch (type) {
        case MessageType::success:
            return QStringLiteral("MessageType.success");
        case MessageType::error:
            return QStringLiteral("MessageType.error");
        case MessageType::info:
            return QStringLiteral("MessageType.info");
        case MessageType::warning:
            return QStringLiteral("MessageType.warning");
    }
    return {};
}

QString messageTypeTitle(MessageType type, const QWidget* context) {
    const AppLocalizations& texts = kitTexts(context);
    switch (type) {
        case MessageType::success:
            return texts.success();
        case MessageType::error:
            return texts.error();
        case MessageType::info:
            return texts.info();
        case MessageType::warning:
            return texts.warning();
    }
    // Reached only by a value outside the four enumerators, which gets an empty title.
    return {};
}
