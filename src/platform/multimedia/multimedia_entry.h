#pragma once

#include "platform/multimedia/media_playback.h"

class AudioCapture;

// The functions the multimedia module exports; each gives an object the caller owns.
using CreateAudioCaptureFunction = AudioCapture* (*)();
using CreateMediaPlaybackFunction = MediaPlayback* (*)(MediaPlayback::Events events);

inline constexpr char kCreateAudioCaptureSymbol[] = "quilloxCreateAudioCapture";
inline constexpr char kCreateMediaPlaybackSymbol[] = "quilloxCreateMediaPlayback";
