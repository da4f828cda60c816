#include "data/models/output_modality.h"

#include <array>

namespace {

struct Entry {
    OutputModality value;
    const char* name;
    const char* label;
    const char* description;
};

constexpr std::array kEntries{
    Entry{OutputModality::text, "text", "Text", "Generates text responses and content"},
    Entry{OutputModality::image, "image", "Image", "Creates and generates images"},
    Entry{OutputModality::audio, "audio", "Audio", "Produces speech and audio content"},
    Entry{OutputModality::video, "video", "Video", "Generates video content"},
    Entry{OutputModality::code, "code", "Code", "Writes code and programming solutions"},
    Entry{OutputModality::document, "document", "Document", "Creates structured documents"},
};

const Entry& entryOf(OutputModality value) {
    return kEntries[std::size_t(value)];
}

}  // namespace

QString toString(OutputModality value) {
    return QLatin1String(entryOf(value).name);
}

std::optional<OutputModality> outputModalityFromString(QStringView text) {
    const QString normalized = text.trimmed().toString().toLower();
    if (normalized.isEmpty()) {
        return std::nullopt;
    }
    if (normalized == QLatin1String("documents")) {
        return OutputModality::document;
    }
    for (const Entry& entry : kEntries) {
        if (normalized == QLatin1String(entry.name)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

QString label(OutputModality value) {
    return QLatin1String(entryOf(value).label);
}

QString description(OutputModality value) {
    return QLatin1String(entryOf(value).description);
}
