#pragma once

/// Haptic feedback for taps. A desktop has no haptic engine, so both operations do nothing; the call
/// sites stay so a device with one can be served here.
class HapticUtils {
public:
    /// The light impact every kit button plays before its action; never fails.
    static void lightFeedback();
    /// The heavy impact of the shortcut tiles; never fails.
    static void heavyFeedback();
};
