#include "platform/sandbox/process_sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLOX_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILLOX_UNDER_ASAN 1
#endif

#ifdef QUILLOX_UNDER_ASAN
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace {

QString systemFailure(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool setLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{.rlim_cur = soft, .rlim_max = hard};
    return setrlimit(resource, &limit) == 0;
}

#ifdef QUILLOX_UNDER_ASAN
// AddressSanitizer's shadow memory is address space the data limit would count, so under it the
// allocator's own hooks keep the count of what the program holds.
std::atomic<qint64> g_allocatedBytes{0};
qint64 g_memoryLimit = 0;
ProcessSandbox::OutOfMemoryHandler g_onOutOfMemory = nullptr;

void countAllocation(const volatile void*, std::size_t size) {
    if (g_allocatedBytes.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size) > g_memoryLimit) {
        g_onOutOfMemory();
    }
}

void countRelease(const volatile void* pointer) {
    if (pointer != nullptr) {
        g_allocatedBytes.fetch_sub(qint64(__sanitizer_get_allocated_size(pointer)),
                                   std::memory_order_relaxed);
    }
}
#endif

// Allows everything but what reaches outside the process: sockets, opening a file by name (reading
// included, so no file's content can travel out in the answer), changing the file system, starting a
// program or another process, and inspecting or driving other processes.
std::optional<QString> installSystemCallFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return QStringLiteral("The system-call filter cannot be set up");
    }
    const int denied[] = {
        SCMP_SYS(socket),
        SCMP_SYS(socketpair),
        SCMP_SYS(open),
        SCMP_SYS(openat),
        SCMP_SYS(openat2),
        SCMP_SYS(creat),
        SCMP_SYS(open_by_handle_at),
        SCMP_SYS(execve),
        SCMP_SYS(execveat),
        SCMP_SYS(fork),
        SCMP_SYS(vfork),
        SCMP_SYS(ptrace),
        SCMP_SYS(process_vm_readv),
        SCMP_SYS(process_vm_writev),
        SCMP_SYS(mknod),
        SCMP_SYS(mknodat),
        SCMP_SYS(link),
        SCMP_SYS(linkat),
        SCMP_SYS(symlink),
        SCMP_SYS(symlinkat),
        SCMP_SYS(unlink),
        SCMP_SYS(unlinkat),
        SCMP_SYS(rename),
        SCMP_SYS(renameat),
        SCMP_SYS(renameat2),
        SCMP_SYS(mkdir),
        SCMP_SYS(mkdirat),
        SCMP_SYS(rmdir),
        SCMP_SYS(truncate),
        SCMP_SYS(chmod),
        SCMP_SYS(fchmodat),
        SCMP_SYS(chown),
        SCMP_SYS(fchownat),
        SCMP_SYS(lchown),
        SCMP_SYS(memfd_create),
        SCMP_SYS(io_uring_setup),
        SCMP_SYS(bpf),
        SCMP_SYS(userfaultfd),
        SCMP_SYS(perf_event_open),
        SCMP_SYS(mount),
        SCMP_SYS(umount2),
        SCMP_SYS(chroot),
        SCMP_SYS(pivot_root),
        SCMP_SYS(setrlimit),
        SCMP_SYS(unshare),
        SCMP_SYS(setns),
    };
    bool added = true;
    for (const int systemCall : denied) {
        added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), systemCall, 0) == 0;
    }
    // A thread is a clone that shares the process; any other clone makes a new process. glibc tries
    // clone3 first and falls back to clone when the kernel lacks it.
    added =
        added &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                         SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
        // Reading a limit passes no new one.
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_NE, 0)) == 0;
    const bool loaded = added && seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!loaded) {
        return QStringLiteral("The system-call filter cannot be installed");
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> ProcessSandbox::enter(const SandboxLimits& limits, OutOfMemoryHandler onOutOfMemory) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || prctl(PR_SET_DUMPABLE, 0) != 0) {
        return systemFailure("prctl");
    }
    if (close_range(3, ~0U, 0) != 0) {
        return systemFailure("close_range");
    }
    const auto cpu = rlim_t(limits.cpuSeconds);
    // No core file, and no byte written to a file.
    if (!setLimit(RLIMIT_CPU, cpu, cpu + 1) || !setLimit(RLIMIT_CORE, 0, 0) ||
        !setLimit(RLIMIT_FSIZE, 0, 0)) {
        return systemFailure("setrlimit");
    }
#ifdef QUILLOX_UNDER_ASAN
    g_memoryLimit = limits.memoryBytes;
    g_onOutOfMemory = onOutOfMemory;
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);
#else
    Q_UNUSED(onOutOfMemory);
    const auto memory = rlim_t(limits.memoryBytes);
    if (!setLimit(RLIMIT_DATA, memory, memory)) {
        return systemFailure("setrlimit");
    }
#endif
    return installSystemCallFilter();
}
