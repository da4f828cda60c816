#pragma once

/// Has the C library give every block of 1 MB or more back to the system when it is freed. Left to
/// itself, glibc raises the size from which it maps blocks apart after each large free (up to 32 MB), so
/// the large passing buffers of, say, saving a long chat end up in the heap and stay resident after
/// they are freed. Call it once, before the first allocation that matters.
void returnLargeBlocksWhenFreed();
