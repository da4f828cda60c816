/*
 * Gives each output kind its name, label and tooltip, and parses a gateway text back into a kind.
 * The four functions share one constant table and leave the search to ModalityTable. The texts of
 * a kind therefore change in one place.
 */
#include "data/models/output_modality.h"

#include "data/models/modality_table.h"

namespace {

// Each enumerator needs an entry here, since the three text functions look their value up in this
// table.
constexpr std::array kOutputModalityEntries{
    ModalityEntry<OutputModality>{OutputModality::text, "text", "Text",
                                  "Generates text responses and content"},
    ModalityEntry<OutputModality>{OutputModality::image, "image", "Image", "Creates and generates images"},
    ModalityEntry<OutputModality>{OutputModality::audio, "audio", "Audio",
                                  "Produces speech and audio content"},
    ModalityEntry<OutputModality>{OutputModality::video, "video", "Video", "Generates video content"},
    ModalityEntry<OutputModality>{OutputModality::code, "code", "Code",
                                  "Writes code and programming solutions"},
    ModalityEntry<OutputModality>{OutputModality::document, "document", "Document",
                                  "Creates structured documents"},
};

}  // namespace

QString toString(OutputModality value) {
    return QLatin1String(ModalityTable::entryOf(kOutputModalityEntries, value).name);
}

std::optional<OutputModality> outputModalityFromString(QStringView text) {
    return ModalityTable::parse(kOutputModalityEntries, text, OutputModality::document);
}

QString label(OutputModality value) {
    // The table text is read as Latin-1, so a non-ASCII character typed there in a UTF-8 source
    // would come out wrong.
    return QLatin1String(ModalityTable::entryOf(kOutputModalityEntries, value).label);
}

QString description(OutputModality value) {
    return QLatin1String(ModalityTable::entryOf(kOutputModalityEntries, value).description);
}
