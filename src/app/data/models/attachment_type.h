#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The kind of an attachment.
enum class AttachmentType { image, document, other };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<AttachmentType>& attachmentTypeNames();
/// The value name, for example "image".
QString toString(AttachmentType value);
/// The value of exactly that name; nothing for any other text.
std::optional<AttachmentType> attachmentTypeFromString(QStringView name);
