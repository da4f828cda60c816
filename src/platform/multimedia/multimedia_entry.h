#pragma once

#include "platform/multimedia/aac_encoding.h"
#include "platform/multimedia/media_playback.h"

#include <QString>

#include <optional>

class AudioCapture;

// The functions the multimedia module exports; each factory gives an object the caller owns.
using CreateAudioCaptureFunction = AudioCapture* (*)();
using CreateMediaPlaybackFunction = MediaPlayback* (*)(MediaPlayback::Events events);
using EncodeAacFunction = std::optional<QString> (*)(const QString& inputPath, const QString& outputPath,
                                                     const AacEncoding& encoding);

inline constexpr char kCreateAudioCaptureSymbol[] = "quilloxCreateAudioCapture";
inline constexpr char kCreateMediaPlaybackSymbol[] = "quilloxCreateMediaPlayback";
inline constexpr char kEncodeAacSymbol[] = "quilloxEncodeAac";
