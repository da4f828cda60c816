#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

/// How far the upload of a cloud attachment got.
enum class UploadStatus { pending, uploading, completed, failed };

/// The value names, which are also the wire strings, in declaration order.
const EnumNames<UploadStatus>& uploadStatusNames();
/// The value name, for example "completed".
QString toString(UploadStatus value);
/// "pending", "uploading" and "completed" are those values; any other text is failed.
UploadStatus uploadStatusFromWire(QStringView text);
