#pragma once

#include <QtGlobal>

namespace ProcessMemory {
/// The process's current resident memory size in bytes; 0 when it cannot be read.
qint64 residentBytes();
}  // namespace ProcessMemory
