/*
 * Maps each input kind to its value name, label and tooltip through one compile-time table. The
 * three text getters pick a row by the enum's numeric value, while reading a gateway text searches
 * the rows by name, so both directions share the same spellings.
 */
#include "data/models/input_modality.h"

#include "data/models/modality_table.h"

namespace {

// The rows must stay in the declaration order of InputModality, because entryOf uses the value as
// an index and does not compare the row: image is 1 and so reads the second row.
constexpr std::array kInputModalityEntries{
    ModalityEntry<InputModality>{InputModality::text, "text", "Text", "Send text messages and prompts"},
    ModalityEntry<InputModality>{InputModality::image, "image", "Image", "Upload and analyze images"},
    ModalityEntry<InputModality>{InputModality::file, "file", "File", "Attach and process files"},
    ModalityEntry<InputModality>{InputModality::audio, "audio", "Audio", "Send voice recordings and audio"},
    ModalityEntry<InputModality>{InputModality::video, "video", "Video", "Upload and analyze video content"},
    ModalityEntry<InputModality>{InputModality::code, "code", "Code", "Share and analyze code snippets"},
    ModalityEntry<InputModality>{InputModality::document, "document", "Document",
                                 "Process documents and PDFs"},
};

}  // namespace

QString toString(InputModality value) {
    return QLatin1String(ModalityTable::entryOf(kInputModalityEntries, value).name);
}

std::optional<InputModality> inputModalityFromString(QStringView text) {
    // The last argument is what the plural maps to, so " Documents " gives document.
    return ModalityTable::parse(kInputModalityEntries, text, InputModality::document);
}

QString label(InputModality value) {
    return QLatin1String(ModalityTable::entryOf(kInputModalityEntries, value).label);
}

QString description(InputModality value) {
    return QLatin1String(ModalityTable::entryOf(kInputModalityEntries, value).description);
}
