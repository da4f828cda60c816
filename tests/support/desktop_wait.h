#pragma once

/// How long a test waits for the desktop (the window manager, a peer, its accessibility tree) to catch
/// up. Generous, as every wait ends as soon as its condition holds: a loaded CI machine can starve
/// Xvfb and openbox for seconds.
inline constexpr int kDesktopWaitMs = 20000;
