/*
 * Translates the origin of a cloud attachment to and from its wire string. Reading cannot fail,
 * because unknown text falls back to a fixed value.
 */
#include "data/models/cloud/attachment_source.h"

#include <array>

namespace {

using AttachmentSourceEntry = EnumNames<AttachmentSource>::Entry;
constexpr std::array kAttachmentSourceEntries{
    AttachmentSourceEntry{AttachmentSource::userUpload, "user_upload"},
    AttachmentSourceEntry{AttachmentSource::aiGenerated, "ai_generated"},
    AttachmentSourceEntry{AttachmentSource::externalUrl, "external_url"},
};

}  // namespace

const EnumNames<AttachmentSource>& attachmentSourceNames() {
    static constexpr EnumNames<AttachmentSource> names("AttachmentSource", kAttachmentSourceEntries);
    return names;
}

QString toString(AttachmentSource value) {
    return attachmentSourceNames().nameOf(value);
}

AttachmentSource attachmentSourceFromWire(QStringView text) {
    // The fallback loses the original text: an unknown "camera" becomes externalUrl and would be
    // written back as "external_url".
    return attachmentSourceNames().valueOf(text).value_or(AttachmentSource::externalUrl);
}
