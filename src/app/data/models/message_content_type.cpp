/*
 * Ties each content kind to its text name in one table that serves both directions: toString looks
 * up by value, messageContentTypeFromString by name.
 */
#include "data/models/message_content_type.h"

#include <array>

namespace {

using MessageContentTypeEntry = EnumNames<MessageContentType>::Entry;
// A new enum value needs its own row here to get a name.
constexpr std::array kMessageContentTypeEntries{
    MessageContentTypeEntry{MessageContentType::text, "text"},
    MessageContentTypeEntry{MessageContentType::image, "image"},
    MessageContentTypeEntry{MessageContentType::mixed, "mixed"},
    MessageContentTypeEntry{MessageContentType::toolCall, "toolCall"},
    MessageContentTypeEntry{MessageContentType::toolResponse, "toolResponse"},
};

}  // namespace

const EnumNames<MessageContentType>& messageContentTypeNames() {
    // Being static, the object outlives the call, so the returned reference stays valid; being
    // constexpr, it does not depend on start-up order.
    static constexpr EnumNames<MessageContentType> names("MessageContentType", kMessageContentTypeEntries);
    return names;
}

QString toString(MessageContentType value) {
    return messageContentTypeNames().nameOf(value);
}

std::optional<MessageContentType> messageContentTypeFromString(QStringView name) {
    return messageContentTypeNames().valueOf(name);
}
