#include "host/general/process_memory.h"

#include <malloc.h>

namespace {

constexpr int kMappedBlockBytes = 1024 * 1024;

}  // namespace

void returnLargeBlocksWhenFreed() {
    // A fixed threshold also turns off glibc's raising of it.
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}
