#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

#include <optional>

/// The bounds a worker process runs under once it has entered the sandbox.
struct SandboxLimits {
    /// Memory the process may take: address space beyond what it had mapped on entering; under
    /// AddressSanitizer, which reserves terabytes of address space, the bytes its allocator holds for the
    /// program.
    qint64 memoryBytes = 0;
    /// CPU time; past it the kernel ends the process with SIGXCPU, one second later with SIGKILL.
    int cpuSeconds = 0;
};

/// Confines the calling process for the rest of its life; nothing it does afterwards can lift the
/// limits. The process keeps only its standard input, output and error, in a session of its own; it
/// dies with its parent; a system-call filter lets it read its input, write its output and error, manage
/// its memory, wait, tell the time, start threads and exit, and ends it at any other call.
namespace ProcessSandbox {

/// Called, in place of the allocation, when the allocator passes the memory limit under
/// AddressSanitizer; it must end the process without allocating.
using OutOfMemoryHandler = void (*)();

/// Enters the sandbox; the reason when it cannot, in which case the process must not go on. It must be
/// called while the process runs one thread, or it goes on without the private user, IPC and network
/// namespaces. `onOutOfMemory` is used only by sanitizer builds: elsewhere an allocation past the limit
/// fails (std::bad_alloc, a null malloc).
std::optional<QString> enter(const SandboxLimits& limits, OutOfMemoryHandler onOutOfMemory);

/// The environment to start a worker with: none of the parent's variables (they hold secrets such as
/// API keys), but in sanitizer builds the sanitizers' options, so the worker reports as its parent does.
QProcessEnvironment workerEnvironment();

}  // namespace ProcessSandbox
