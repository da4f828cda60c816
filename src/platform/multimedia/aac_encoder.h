#pragma once

#include "platform/multimedia/aac_encoding.h"

#include <QString>

#include <optional>

/// Decodes any audio file FFmpeg reads and writes it again as AAC through FFmpeg's own encoder.
namespace AacEncoder {

/// Writes the audio of `inputPath` to the existing file `outputPath` as `encoding` says, replacing what
/// it holds; the reason when it cannot. Blocks for as long as the encoding takes.
std::optional<QString> encode(const QString& inputPath, const QString& outputPath,
                              const AacEncoding& encoding);

}  // namespace AacEncoder
