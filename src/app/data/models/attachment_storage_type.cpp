/*
 * Ties each storage place to its stored text through one constant table, which serves both the
 * writing and the reading direction.
 */
#include "data/models/attachment_storage_type.h"

#include <array>

namespace {

using AttachmentStorageTypeEntry = EnumNames<AttachmentStorageType>::Entry;
// A new enumerator needs its entry here too, because both conversions go through the names built
// from this table.
constexpr std::array kAttachmentStorageTypeEntries{
    AttachmentStorageTypeEntry{AttachmentStorageType::local, "local"},
    AttachmentStorageTypeEntry{AttachmentStorageType::cloud, "cloud"},
    AttachmentStorageTypeEntry{AttachmentStorageType::both, "both"},
};

}  // namespace

const EnumNames<AttachmentStorageType>& attachmentStorageTypeNames() {
    // Static, so the returned reference stays valid for the whole run.
    static constexpr EnumNames<AttachmentStorageType> names("AttachmentStorageType",
                                                            kAttachmentStorageTypeEntries);
    return names;
}

QString toString(AttachmentStorageType value) {
    return attachmentStorageTypeNames().nameOf(value);
}

std::optional<AttachmentStorageType> attachmentStorageTypeFromString(QStringView name) {
    return attachmentStorageTypeNames().valueOf(name);
}
