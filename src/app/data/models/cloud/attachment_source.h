#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

/// Where a cloud attachment came from.
enum class AttachmentSource { userUpload, aiGenerated, externalUrl };

/// The wire strings ("user_upload", "ai_generated", "external_url") in declaration order.
const EnumNames<AttachmentSource>& attachmentSourceNames();
/// The wire string, for example "ai_generated".
QString toString(AttachmentSource value);
/// "user_upload" and "ai_generated" are those values; any other text is externalUrl.
AttachmentSource attachmentSourceFromWire(QStringView text);
