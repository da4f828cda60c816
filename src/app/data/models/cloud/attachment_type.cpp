/*
 * Translates the cloud attachment kinds to and from their wire strings, inside a namespace because
 * the local records have an enumeration and functions of the same names.
 */
#include "data/models/cloud/attachment_type.h"

#include <array>

namespace Cloud {

namespace {

using CloudAttachmentTypeEntry = EnumNames<AttachmentType>::Entry;
constexpr std::array kCloudAttachmentTypeEntries{
    CloudAttachmentTypeEntry{AttachmentType::image, "image"},
    CloudAttachmentTypeEntry{AttachmentType::document, "document"},
    CloudAttachmentTypeEntry{AttachmentType::audio, "audio"},
    CloudAttachmentTypeEntry{AttachmentType::video, "video"},
    CloudAttachmentTypeEntry{AttachmentType::file, "file"},
};

}  // namespace

const EnumNames<AttachmentType>& attachmentTypeNames() {
    static constexpr EnumNames<AttachmentType> names("AttachmentType", kCloudAttachmentTypeEntries);
    return names;
}

QString toString(AttachmentType value) {
    return attachmentTypeNames().nameOf(value);
}

AttachmentType attachmentTypeFromWire(QStringView text) {
    // Reading never fails: an unknown kind such as "sticker", or an empty text, becomes file, and
    // toString then gives "file" for it.
    return attachmentTypeNames().valueOf(text).value_or(AttachmentType::file);
}

}  // namespace Cloud
