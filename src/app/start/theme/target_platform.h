#pragma once

/// The platform a theme is made for; it picks the display-type threshold.
enum class TargetPlatform { android, iOS, fuchsia, linuxDesktop, macOS, windows };
