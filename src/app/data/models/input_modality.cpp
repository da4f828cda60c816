#include "data/models/input_modality.h"

#include <array>

namespace {

struct Entry {
    InputModality value;
    const char* name;
    const char* label;
    const char* description;
};

constexpr std::array kEntries{
    Entry{InputModality::text, "text", "Text", "Send text messages and prompts"},
    Entry{InputModality::image, "image", "Image", "Upload and analyze images"},
    Entry{InputModality::file, "file", "File", "Attach and process files"},
    Entry{InputModality::audio, "audio", "Audio", "Send voice recordings and audio"},
    Entry{InputModality::video, "video", "Video", "Upload and analyze video content"},
    Entry{InputModality::code, "code", "Code", "Share and analyze code snippets"},
    Entry{InputModality::document, "document", "Document", "Process documents and PDFs"},
};

const Entry& entryOf(InputModality value) {
    return kEntries[std::size_t(value)];
}

}  // namespace

QString toString(InputModality value) {
    return QLatin1String(entryOf(value).name);
}

std::optional<InputModality> inputModalityFromString(QStringView text) {
    const QString normalized = text.trimmed().toString().toLower();
    if (normalized.isEmpty()) {
        return std::nullopt;
    }
    if (normalized == QLatin1String("documents")) {
        return InputModality::document;
    }
    for (const Entry& entry : kEntries) {
        if (normalized == QLatin1String(entry.name)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

QString label(InputModality value) {
    return QLatin1String(entryOf(value).label);
}

QString description(InputModality value) {
    return QLatin1String(entryOf(value).description);
}
