#pragma once

#include <QtGlobal>

namespace ProcessMemory {
/// The process's current resident memory size in bytes; 0 when it cannot be read.
qint64 residentBytes();
/// Gives the free pages inside the heap back to the system. The C library returns only the free end of
/// the heap by itself, so what a large one-off job (the start, loading or saving a long chat) freed would
/// stay resident; call it once such a job is done, not on every small one.
void releaseFreedMemory();
}  // namespace ProcessMemory
