#pragma once

#include <chrono>

/// Every wait and period the app's logic uses, in one place.
namespace Durations {
inline constexpr std::chrono::milliseconds kDebounce{500};
}  // namespace Durations
