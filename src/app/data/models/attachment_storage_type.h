#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// Where an attachment's content lives.
enum class AttachmentStorageType { local, cloud, both };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<AttachmentStorageType>& attachmentStorageTypeNames();
/// The value name, for example "local".
QString toString(AttachmentStorageType value);
/// The value of exactly that name; nothing for any other text.
std::optional<AttachmentStorageType> attachmentStorageTypeFromString(QStringView name);
