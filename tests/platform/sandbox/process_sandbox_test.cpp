#include "platform/sandbox/process_sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <thread>

namespace {

constexpr int kRefused = 10;
constexpr int kAllowed = 11;
constexpr int kOutOfMemory = 12;
constexpr int kCannotEnter = 13;
constexpr qint64 kMemoryLimit = 256 * 1024 * 1024;

[[noreturn]] void endOutOfMemory() {
    ::_exit(kOutOfMemory);
}

// Runs `attempt` in a child process that has entered the sandbox; its exit code, or -signal.
template <typename Attempt>
int inSandbox(Attempt attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (ProcessSandbox::enter({.memoryBytes = kMemoryLimit, .cpuSeconds = 30}, endOutOfMemory)) {
            ::_exit(kCannotEnter);
        }
        ::_exit(attempt() ? kAllowed : kRefused);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct SandboxCase {
    const char* name;
    bool (*attempt)();
    int exitCode;
};

const QString& existingFile() {
    static const QString path = QStringLiteral(__FILE__);
    return path;
}

const SandboxCase kCases[] = {
    {"writes_its_standard_output", [] { return ::write(STDOUT_FILENO, "", 0) == 0; }, kAllowed},
    {"starts_a_thread",
     [] {
         bool ran = false;
         std::thread([&ran] { ran = true; }).join();
         return ran;
     },
     kAllowed},
    {"allocates_within_its_memory",
     [] {
         void* block = std::malloc(kMemoryLimit / 4);
         return block != nullptr;
     },
     kAllowed},
    {"opens_no_socket", [] { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }, kRefused},
    {"opens_no_local_socket", [] { return ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0; }, kRefused},
    {"reads_no_file", [] { return ::open(qPrintable(existingFile()), O_RDONLY) >= 0; }, kRefused},
    {"creates_no_file", [] { return ::open("/tmp/quillox_sandbox_probe", O_CREAT | O_WRONLY, 0600) >= 0; },
     kRefused},
    {"starts_no_program",
     [] {
         char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
         // Returns only when it failed; /bin/true would exit with 0.
         ::execv("/bin/true", arguments);
         return false;
     },
     kRefused},
    {"starts_no_process",
     [] {
         const pid_t grandchild = ::fork();
         if (grandchild == 0) {
             ::_exit(0);
         }
         return grandchild > 0;
     },
     kRefused},
    {"holds_no_descriptor_but_the_standard_ones", [] { return ::fcntl(3, F_GETFD) >= 0; }, kRefused},
    {"allocates_nothing_past_its_memory",
     [] {
         void* block = std::malloc(2 * kMemoryLimit);
         if (block == nullptr) {
             endOutOfMemory();
         }
         return true;
     },
     kOutOfMemory},
    {"throws_bad_alloc_past_its_memory",
     [] {
         try {
             volatile char* block = new char[2 * kMemoryLimit];
             block[0] = 1;
         } catch (const std::bad_alloc&) {
             endOutOfMemory();
         }
         return true;
     },
     kOutOfMemory},
};

class ProcessSandboxTable : public testing::TestWithParam<SandboxCase> {};

TEST_P(ProcessSandboxTable, AllowsOnlyWhatTheWorkerNeeds) {
    // A descriptor the child inherits and must not keep.
    const int inherited = ::dup(STDERR_FILENO);
    ASSERT_GE(inherited, 3);
    EXPECT_EQ(inSandbox(GetParam().attempt), GetParam().exitCode);
    ::close(inherited);
}

INSTANTIATE_TEST_SUITE_P(Attempts, ProcessSandboxTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SandboxCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
