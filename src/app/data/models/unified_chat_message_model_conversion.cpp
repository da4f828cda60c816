// A chat message as a gateway request message, with its attachments as inline parts.
#include "data/models/unified_chat_message_model.h"

#include "core/exceptions/general_exception.h"

#include <exception>

namespace {

// Both enumerations have the same four names, so the mapping is one to one. The return after the
// switch is reached only by a value outside them, which is sent as user.
OpenRouterMessageRoleEnum gatewayRole(ChatRole role) {
    switch (role) {
        case ChatRole::user:
            return OpenRouterMessageRoleEnum::user;
        case ChatRole::assistant:
            return OpenRouterMessageRoleEnum::assistant;
        case ChatRole::system:
            return OpenRouterMessageRoleEnum::system;
        case ChatRole::tool:
            return OpenRouterMessageRoleEnum::tool;
    }
    return OpenRouterMessageRoleEnum::user;
}

}  // namespace

// Content type and stored images decide the form together: a mixed or image message without images
// falls through to plain text, so neither type ever yields an empty part list here.
OpenRouterMessageModel UnifiedChatMessageModel::toOpenRouterMessage() const {
    const OpenRouterMessageRoleEnum gateway = gatewayRole(role);
    const bool hasImages = images && !images->isEmpty();
    if (contentType == MessageContentType::mixed && hasImages) {
        QList<OpenRouterContentPart> parts;
        // Text goes in front of the pictures, and empty text adds no part: "Hi" with two images
        // gives three parts, an empty content with two images gives two.
        if (!content.isEmpty()) {
            parts.append(OpenRouterTextContentModel{.text = content});
        }
        for (const OpenRouterImageContentModel& image : *images) {
            parts.append(image);
        }
        return OpenRouterMessageModel::fromParts(gateway, parts);
    }
    // An image message sends its pictures alone; its content text is not among the parts.
    if (contentType == MessageContentType::image && hasImages) {
        QList<OpenRouterContentPart> parts;
        for (const OpenRouterImageContentModel& image : *images) {
            parts.append(image);
        }
        return OpenRouterMessageModel::fromParts(gateway, parts);
    }
    return OpenRouterMessageModel::fromText(gateway, content);
}

OpenRouterMessageModel UnifiedChatMessageModel::toOpenRouterMessageWithAttachments() const {
    // The flag and the list must agree before parts are built from attachments. Otherwise, and
    // when building them throws, the message goes out as toOpenRouterMessage makes it.
    if (hasAttachments && !attachments.isEmpty()) {
        try {
            return OpenRouterMessageModel::fromParts(gatewayRole(role), createMixedContent());
        } catch (const std::exception&) {
            return toOpenRouterMessage();
        }
    }
    return toOpenRouterMessage();
}

QList<OpenRouterContentPart> UnifiedChatMessageModel::createMixedContent() const {
    QList<OpenRouterContentPart> parts;
    if (!content.isEmpty()) {
        parts.append(OpenRouterTextContentModel{.text = content});
    }
    // Parts keep the order of the attachments. The stored images field is not read here, only the
    // attachment list.
    for (const AttachmentModel& attachment : attachments) {
        if (!attachment.isOpenRouterSupported()) {
            continue;
        }
        // The try covers one attachment at a time, so a failure drops that part and the loop goes
        // on with the rest.
        try {
            // Every supported type other than image takes the file form. Both helpers return a
            // ready-made JSON object, so these parts are held as QJsonObject rather than as a part
            // record.
            parts.append(attachment.type == AttachmentType::image ? formatImageAttachment(attachment)
                                                                  : formatPdfAttachment(attachment));
        } catch (const std::exception&) {
            // An attachment whose content cannot be read is left out of the prompt.
        }
    }
    return parts;
}

QJsonObject UnifiedChatMessageModel::formatImageAttachment(const AttachmentModel& attachment) {
    if (attachment.type != AttachmentType::image) {
        throw GeneralException(QStringLiteral("Attachment is not an image: ") + attachment.mimeType);
    }
    QJsonObject imageUrl;
    imageUrl.insert(u"url", attachment.getBase64Data());
    QJsonObject part;
    part.insert(u"type", QStringLiteral("image_url"));
    part.insert(u"image_url", imageUrl);
    return part;
}

QJsonObject UnifiedChatMessageModel::formatPdfAttachment(const AttachmentModel& attachment) {
    QJsonObject file;
    file.insert(u"filename", attachment.name);
    file.insert(u"file_data", attachment.getBase64Data());
    QJsonObject part;
    part.insert(u"type", QStringLiteral("file"));
    part.insert(u"file", file);
    return part;
}
