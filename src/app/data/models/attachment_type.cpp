/*
 * Converts attachment kinds to their stored names and back, with both directions going through a
 * single compile-time table.
 */
#include "data/models/attachment_type.h"

#include <array>

namespace {

using AttachmentTypeEntry = EnumNames<AttachmentType>::Entry;
// These strings are what saved JSON holds, so renaming one makes records already stored under the
// old name unreadable as that kind.
constexpr std::array kAttachmentTypeEntries{
    AttachmentTypeEntry{AttachmentType::image, "image"},
    AttachmentTypeEntry{AttachmentType::document, "document"},
    AttachmentTypeEntry{AttachmentType::other, "other"},
};

}  // namespace

const EnumNames<AttachmentType>& attachmentTypeNames() {
    static constexpr EnumNames<AttachmentType> names("AttachmentType", kAttachmentTypeEntries);
    return names;
}

QString toString(AttachmentType value) {
    return attachmentTypeNames().nameOf(value);
}

std::optional<AttachmentType> attachmentTypeFromString(QStringView name) {
    return attachmentTypeNames().valueOf(name);
}
