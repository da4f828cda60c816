#include "platform/sandbox/process_sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

struct Rule {
    int systemCall;
    std::vector<scmp_arg_cmp> arguments{};
    std::uint32_t action = SCMP_ACT_ALLOW;
};

// What the worker does once confined. Everything else ends the process: a parser that calls anything
// more is running someone else's code.
std::vector<Rule> permittedCalls() {
    std::vector<Rule> rules = {
        {SCMP_SYS(read), {SCMP_A0(SCMP_CMP_EQ, STDIN_FILENO)}},
        {SCMP_SYS(write), {SCMP_A0(SCMP_CMP_EQ, STDOUT_FILENO)}},
        {SCMP_SYS(write), {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)}},
        // isatty(): whether standard error is a terminal, which decides how reports are written.
        {SCMP_SYS(ioctl), {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO), SCMP_A1(SCMP_CMP_EQ, TCGETS)}},
        // Private memory only: a shared mapping is memory another process may see.
        {SCMP_SYS(mmap), {SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_SHARED_VALIDATE, MAP_PRIVATE)}},
        {SCMP_SYS(munmap)},
        {SCMP_SYS(mprotect)},
        {SCMP_SYS(mremap)},
        {SCMP_SYS(madvise)},
        {SCMP_SYS(brk)},
        {SCMP_SYS(futex)},
        {SCMP_SYS(clock_gettime)},
        {SCMP_SYS(clock_getres)},
        {SCMP_SYS(gettimeofday)},
        {SCMP_SYS(clock_nanosleep)},
        {SCMP_SYS(nanosleep)},
        {SCMP_SYS(sched_yield)},
        {SCMP_SYS(getrandom)},
        {SCMP_SYS(rt_sigreturn)},
        {SCMP_SYS(rt_sigprocmask)},
        {SCMP_SYS(rt_sigaction)},
        // A thread is a clone that shares the process; the calls glibc makes to start and end one.
        {SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)}},
        // The filter cannot read clone3's flags, which it takes in memory; glibc then starts the thread
        // with clone.
        {SCMP_SYS(clone3), {}, SCMP_ACT_ERRNO(ENOSYS)},
        {SCMP_SYS(set_robust_list)},
        {SCMP_SYS(rseq)},
        {SCMP_SYS(exit)},
        {SCMP_SYS(exit_group)},
    };
#ifdef QUILLOX_UNDER_ASAN
    // What the sanitizer runtime calls besides, and only that. When a thread starts it probes memory
    // through a pipe of its own (the only descriptors past the standard ones), and reads the thread's id,
    // CPUs and signal stack; a report reads the process id and looks for the program's file to name the
    // frames in, which fails without ending the process, so the report is written whole with the
    // frames as the program's offsets. The worker ends with _exit, so the leak check never runs there.
    const std::vector<Rule> sanitizerCalls = {
        {SCMP_SYS(pipe2)},
        {SCMP_SYS(read), {SCMP_A0(SCMP_CMP_GT, STDERR_FILENO)}},
        {SCMP_SYS(write), {SCMP_A0(SCMP_CMP_GT, STDERR_FILENO)}},
        {SCMP_SYS(close), {SCMP_A0(SCMP_CMP_GT, STDERR_FILENO)}},
        {SCMP_SYS(gettid)},
        {SCMP_SYS(sched_getaffinity)},
        {SCMP_SYS(sigaltstack)},
        {SCMP_SYS(getpid)},
        {SCMP_SYS(open), {}, SCMP_ACT_ERRNO(EACCES)},
        {SCMP_SYS(openat), {}, SCMP_ACT_ERRNO(EACCES)},
    };
    rules.insert(rules.end(), sanitizerCalls.begin(), sanitizerCalls.end());
#endif
    return rules;
}

std::optional<QString> installSystemCallFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) {
        return QStringLiteral("The system-call filter cannot be set up");
    }
    bool added = true;
    for (const Rule& rule : permittedCalls()) {
        added = added && seccomp_rule_add_array(filter, rule.action, rule.systemCall,
                                                unsigned(rule.arguments.size()), rule.arguments.data()) == 0;
    }
    const bool loaded = added && seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!loaded) {
        return QStringLiteral("The system-call filter cannot be installed");
    }
    return std::nullopt;
}

#ifndef QUILLOX_UNDER_ASAN
// The address space the process has mapped: its program, libraries and stacks.
std::optional<rlim_t> mappedBytes() {
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) {
        return std::nullopt;
    }
    char text[128] = {};
    const ssize_t got = ::read(statm, text, sizeof text - 1);
    ::close(statm);
    unsigned long long pages = 0;
    if (got <= 0 || std::sscanf(text, "%llu", &pages) != 1) {
        return std::nullopt;
    }
    return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}
#endif

// Leaves the user's user, IPC and network namespaces for empty ones of its own: no System V memory or
// queue of another process, no network, no abstract socket. Kernels that refuse an unprivileged process
// namespaces leave the filter alone to keep those out.
void leaveSharedNamespaces() {
    (void)::unshare(CLONE_NEWUSER | CLONE_NEWIPC | CLONE_NEWNET);
}

}  // namespace

std::optional<QString> ProcessSandbox::enter(const SandboxLimits& limits, OutOfMemoryHandler onOutOfMemory) {
    // Out of the terminal's session: nothing to type into or to signal.
    if (::setsid() < 0) {
        return systemFailure("setsid");
    }
    leaveSharedNamespaces();
    // After the namespaces: a change of credentials clears both settings.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || prctl(PR_SET_DUMPABLE, 0) != 0) {
        return systemFailure("prctl");
    }
#ifndef QUILLOX_UNDER_ASAN
    const std::optional<rlim_t> mapped = mappedBytes();
    if (!mapped) {
        return systemFailure("/proc/self/statm");
    }
#endif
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
    const rlim_t addressSpace = *mapped + rlim_t(limits.memoryBytes);
    if (!setLimit(RLIMIT_AS, addressSpace, addressSpace)) {
        return systemFailure("setrlimit");
    }
#endif
    return installSystemCallFilter();
}

QProcessEnvironment ProcessSandbox::workerEnvironment() {
    QProcessEnvironment environment;
#ifdef QUILLOX_UNDER_ASAN
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")}) {
        if (own.contains(name)) {
            environment.insert(name, own.value(name));
        }
    }
#endif
    return environment;
}
