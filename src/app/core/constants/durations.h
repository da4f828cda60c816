#pragma once

#include <chrono>

/// Every wait and period the app's logic uses, in one place.
namespace Durations {
inline constexpr std::chrono::milliseconds kDebounce{500};

/// Reaching the AI model gateway for a chat completion.
inline constexpr std::chrono::milliseconds kGatewayConnectTimeout{300'000};
/// The longest pause while a completion request goes out, and while waiting for its answer: a model
/// may think for minutes before it answers as a whole.
inline constexpr std::chrono::milliseconds kGatewayCompletionSendTimeout{900'000};
inline constexpr std::chrono::milliseconds kGatewayCompletionReceiveTimeout{900'000};
/// Connecting for, and waiting on, the gateway's model and provider lists.
inline constexpr std::chrono::milliseconds kGatewayListTimeout{30'000};

/// How long the signed link made to show a stored chat attachment serves it.
inline constexpr std::chrono::milliseconds kAttachmentLinkLifetime{300'000};

/// How often the prompt-enhancement memory manager clears out old sessions.
inline constexpr std::chrono::milliseconds kPromptEnhancementCleanupInterval{900'000};
/// A prompt-enhancement session not used for this long counts as expired.
inline constexpr std::chrono::milliseconds kPromptEnhancementSessionLifetime{1'800'000};

/// How long a Google sign-in waits for the browser to come back with its callback link.
inline constexpr std::chrono::milliseconds kSignInCallbackTimeout{120'000};
/// How long an account deletion waits for the backend's answer.
inline constexpr std::chrono::milliseconds kAccountDeletionTimeout{60'000};
/// How long before its access token expires a session is refreshed (at most half its lifetime).
inline constexpr std::chrono::milliseconds kSessionRefreshAhead{60'000};
/// When a refresh failed for want of an answer, the next try comes this much later.
inline constexpr std::chrono::milliseconds kSessionRefreshRetryDelay{30'000};
}  // namespace Durations
