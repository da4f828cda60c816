// Feeds arbitrary bytes to the readers of the stored transcription history. The first byte picks the
// reader: even, the compact record's decoder on the rest; odd, the box's value decoder and then the
// history loader's element reader on what it gave.

#include "core/services/transcription/transcription_storage_service.h"

#include "platform/boxstore/adapter_registry.h"
#include "platform/boxstore/box_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readElement(const BoxValue& element) {
    try {
        TranscriptionStorageService::readHistoryElement(element);
    } catch (const std::exception&) {
    }
    TranscriptionStorageService::storedIdOf(element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        try {
            const TranscriptionModel model =
                TranscriptionStorageService::optimizedBinaryToTranscription(bytes);
            // What decodes must encode to bytes that decode to the same record.
            const QByteArray again = TranscriptionStorageService::transcriptionToOptimizedBinary(model);
            if (!(TranscriptionStorageService::optimizedBinaryToTranscription(again) == model)) {
                std::abort();
            }
        } catch (const std::exception&) {
        }
        return 0;
    }
    static const AdapterRegistry noAdapters;
    BoxValue value;
    try {
        value = BoxReader(bytes, noAdapters).readValue();
    } catch (const std::exception&) {
        return 0;
    }
    if (value.type() == BoxValue::Type::list) {
        for (const BoxValue& element : value.toList()) {
            readElement(element);
        }
    } else {
        readElement(value);
    }
    return 0;
}
