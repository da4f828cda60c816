#include "data/models/attachment_storage_type.h"

#include <array>

namespace {

using AttachmentStorageTypeEntry = EnumNames<AttachmentStorageType>::Entry;
constexpr std::array kEntries{
    AttachmentStorageTypeEntry{AttachmentStorageType::local, "local"},
    AttachmentStorageTypeEntry{AttachmentStorageType::cloud, "cloud"},
    AttachmentStorageTypeEntry{AttachmentStorageType::both, "both"},
};

}  // namespace

const EnumNames<AttachmentStorageType>& attachmentStorageTypeNames() {
    static constexpr EnumNames<AttachmentStorageType> names("AttachmentStorageType", kEntries);
    return names;
}

QString toString(AttachmentStorageType value) {
    return attachmentStorageTypeNames().nameOf(value);
}

std::optional<AttachmentStorageType> attachmentStorageTypeFromString(QStringView name) {
    return attachmentStorageTypeNames().valueOf(name);
}
