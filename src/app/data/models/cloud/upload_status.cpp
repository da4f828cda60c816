/*
 * Maps upload states to their wire strings and back through one shared name table. Writing and
 * reading use the same entries, so changing a string here changes both directions.
 */
#include "data/models/cloud/upload_status.h"

#include <array>

namespace {

using UploadStatusEntry = EnumNames<UploadStatus>::Entry;
constexpr std::array kUploadStatusEntries{
    UploadStatusEntry{UploadStatus::pending, "pending"},
    UploadStatusEntry{UploadStatus::uploading, "uploading"},
    UploadStatusEntry{UploadStatus::completed, "completed"},
    UploadStatusEntry{UploadStatus::failed, "failed"},
};

}  // namespace

const EnumNames<UploadStatus>& uploadStatusNames() {
    static constexpr EnumNames<UploadStatus> names("UploadStatus", kUploadStatusEntries);
    return names;
}

QString toString(UploadStatus value) {
    return uploadStatusNames().nameOf(value);
}

UploadStatus uploadStatusFromWire(QStringView text) {
    // The lookup yields nothing for an unknown text, and `value_or` turns that into failed, so a
    // state such as "paused" neither throws nor passes for a finished upload.
    return uploadStatusNames().valueOf(text).value_or(UploadStatus::failed);
}
