#pragma once

#include <QtGlobal>

#include <chrono>

/// The largest answer and the longest exchange accepted from each outside service. Past its size an
/// exchange ends as a tooLarge failure, past its deadline as a timeout, however steadily data arrives.
namespace AnswerLimits {
using namespace std::chrono_literals;

inline constexpr qint64 kMegabyte = 1024 * 1024;

/// Any answer whose kind below sets nothing of its own.
inline constexpr qint64 kDefaultBytes = 32 * kMegabyte;
inline constexpr std::chrono::milliseconds kDefaultDeadline = 10min;

/// A chat completion of the AI gateway: text, or pictures inline as data URLs. A model may think for
/// many minutes before it answers.
inline constexpr qint64 kChatAnswerBytes = 64 * kMegabyte;
inline constexpr std::chrono::milliseconds kChatAnswerDeadline = 30min;
/// The gateway's model catalogue and its provider list.
inline constexpr qint64 kModelListBytes = 16 * kMegabyte;
inline constexpr qint64 kProviderListBytes = 2 * kMegabyte;
inline constexpr std::chrono::milliseconds kGatewayListDeadline = 2min;

/// A page of rows, an auth or a storage answer of the backend; uploads of large attachments share the
/// deadline.
inline constexpr qint64 kBackendAnswerBytes = 32 * kMegabyte;
inline constexpr std::chrono::milliseconds kBackendDeadline = 10min;
/// One stored object read back, such as a chat attachment (they are stored up to 50 MB).
inline constexpr qint64 kStorageObjectBytes = 50 * kMegabyte;
/// A backend function's answer, such as a converted document's text.
inline constexpr qint64 kFunctionAnswerBytes = 64 * kMegabyte;
/// One message of the backend's realtime feed, and one frame of it.
inline constexpr qint64 kRealtimeMessageBytes = 8 * kMegabyte;

/// The logo search's list of matches.
inline constexpr qint64 kLogoSearchBytes = 1 * kMegabyte;
}  // namespace AnswerLimits
