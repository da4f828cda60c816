#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

/// The kinds of the cloud chat rows, apart from the attachment kind of the local records.
namespace Cloud {

/// The kind of a cloud attachment.
enum class AttachmentType { image, document, audio, video, file };

/// The value names, which are also the wire strings, in declaration order.
const EnumNames<AttachmentType>& attachmentTypeNames();
/// The value name, for example "image".
QString toString(AttachmentType value);
/// "image", "document", "audio" and "video" are those values; any other text is file.
AttachmentType attachmentTypeFromWire(QStringView text);

}  // namespace Cloud
