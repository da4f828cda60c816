#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

/// The bounds a worker process runs under once it has entered the sandbox.
struct SandboxLimits {
    /// Memory the process may allocate: its data segment and heap; under AddressSanitizer, which
    /// reserves terabytes of address space, the bytes its allocator holds for the program.
    qint64 memoryBytes = 0;
    /// CPU time; past it the kernel ends the process with SIGXCPU, one second later with SIGKILL.
    int cpuSeconds = 0;
};

/// Confines the calling process for the rest of its life; nothing it does afterwards can lift the
/// limits. The process keeps only its standard input, output and error; it dies with its parent; it can
/// open no file, create no socket, start no program and create no process (threads remain possible).
namespace ProcessSandbox {

/// Called, in place of the allocation, when the allocator passes the memory limit under
/// AddressSanitizer; it must end the process without allocating.
using OutOfMemoryHandler = void (*)();

/// Enters the sandbox; the reason when it cannot, in which case the process must not go on.
/// `onOutOfMemory` is used only by sanitizer builds: elsewhere an allocation past the limit fails
/// (std::bad_alloc, a null malloc).
std::optional<QString> enter(const SandboxLimits& limits, OutOfMemoryHandler onOutOfMemory);

}  // namespace ProcessSandbox
