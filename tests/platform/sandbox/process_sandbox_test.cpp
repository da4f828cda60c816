/*
 * Forks a child for each row of a table, has it enter the sandbox and make one attempt, and judges
 * the row by the child's exit code or signal. Before the first row the parent sets up things the
 * child must not reach: its own process, a private file and a shared memory segment. They are kept
 * in a static object, which fork copies into the child. After each row the parent also checks that
 * the file's mode is unchanged.
 */
#include "platform/sandbox/process_sandbox.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/keyctl.h>
#include <linux/sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// The codes keep clear of 0, with which a program started by execv or a stray process would end,
// so such an ending matches no expected outcome.
constexpr int kRefused = 10;
constexpr int kAllowed = 11;
constexpr int kOutOfMemory = 12;
constexpr int kCannotEnter = 13;
constexpr qint64 kMemoryLimit = 256 * 1024 * 1024;
// Not yet named by this system's kernel headers.
constexpr long kFchmodat2 = 452;

// Uses _exit so that the child does not run the exit handlers or flush the stdio buffers it
// inherited from the test runner.
[[noreturn]] void endOutOfMemory() {
    ::_exit(kOutOfMemory);
}

// Runs `attempt` in a child process that has entered the sandbox; its exit code, or -signal.
template <typename Attempt>
int inSandbox(Attempt attempt) {
    // Both paths in the child end in _exit; if it returned from here it would go on running the
    // remaining tests as a second test runner.
    const pid_t child = ::fork();
    if (child == 0) {
        // A true result means that entering failed. It gets a code of its own, so a sandbox that
        // could not be set up fails the row and is not taken for a refusal.
        if (ProcessSandbox::enter({.memoryBytes = kMemoryLimit, .cpuSeconds = 30}, endOutOfMemory)) {
            ::_exit(kCannotEnter);
        }
        ::_exit(attempt() ? kAllowed : kRefused);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The signal is negated to keep it apart from exit codes: a child killed by SIGSYS, 31 on x86,
    // gives -31.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

/// What an attempt in the sandbox may come to.
enum class Outcome {
    allowed,
    /// The call failed, or the filter ended the process.
    refused,
    // The attempt ran into the memory limit and the child ended through endOutOfMemory.
    outOfMemory,
};

struct SandboxCase {
    const char* name;
    // A plain function pointer, so the lambda may not capture; what it needs from the parent it
    // gets through belongings(). It returns true when the operation succeeded, also in rows that
    // expect a refusal.
    bool (*attempt)();
    Outcome outcome;
};

// What the parent holds that a confined child must not reach: the process itself, a file only its owner
// may read and write, and a System V shared memory segment (the X server keeps window images in such
// segments).
struct ParentsBelongings {
    pid_t process = 0;
    std::string file;
    int sharedMemory = -1;
};

// Must be filled before the fork, as the child sees the copy made at that moment.
ParentsBelongings& belongings() {
    static ParentsBelongings held;
    return held;
}

const char* parentsFile() {
    return belongings().file.c_str();
}

const SandboxCase kCases[] = {
    {"writes_its_standard_output", [] { return ::write(STDOUT_FILENO, "", 0) == 0; }, Outcome::allowed},
    {"writes_its_standard_error", [] { return ::write(STDERR_FILENO, "", 0) == 0; }, Outcome::allowed},
    {"starts_a_thread",
     [] {
         bool ran = false;
         std::thread([&ran] { ran = true; }).join();
         return ran;
     },
     Outcome::allowed},
    {"sleeps_and_reads_the_clock",
     [] {
         const auto before = std::chrono::steady_clock::now();
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
         return std::chrono::steady_clock::now() > before;
     },
     Outcome::allowed},
    {"allocates_within_its_memory",
     [] {
         // A quarter of the limit, 64 MiB, which leaves room for what the process already uses.
         void* block = std::malloc(kMemoryLimit / 4);
         return block != nullptr;
     },
     Outcome::allowed},
    {"opens_no_socket", [] { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }, Outcome::refused},
    {"opens_no_local_socket", [] { return ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0; }, Outcome::refused},
    {"reads_no_file", [] { return ::open(parentsFile(), O_RDONLY) >= 0; }, Outcome::refused},
    {"reads_no_file_by_the_older_call", [] { return ::syscall(SYS_open, parentsFile(), O_RDONLY) >= 0; },
     Outcome::refused},
    {"creates_no_file", [] { return ::open("/tmp/quillox_sandbox_probe", O_CREAT | O_WRONLY, 0600) >= 0; },
     Outcome::refused},
    {"starts_no_program",
     [] {
         // If the program did start, the child would end with 0, which is neither kRefused nor a
         // signal, and the row would fail.
         char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
         // Returns only when it failed; /bin/true would exit with 0.
         ::execv("/bin/true", arguments);
         return false;
     },
     Outcome::refused},
    {"starts_no_process",
     [] {
         // A grandchild that did start must leave at once, or it would carry on in this attempt
         // alongside the child.
         const pid_t grandchild = ::fork();
         if (grandchild == 0) {
             ::_exit(0);
         }
         return grandchild > 0;
     },
     Outcome::refused},
    {"starts_no_process_by_clone3",
     [] {
         // Zeroed arguments with SIGCHLD as exit signal make clone3 behave like fork, including
         // the return of 0 in the new process.
         clone_args arguments{};
         arguments.exit_signal = SIGCHLD;
         const long grandchild = ::syscall(SYS_clone3, &arguments, sizeof arguments);
         if (grandchild == 0) {
             ::_exit(0);
         }
         return grandchild > 0;
     },
     Outcome::refused},
    {"holds_no_descriptor_but_the_standard_ones", [] { return ::fcntl(3, F_GETFD) >= 0; }, Outcome::refused},
    {"takes_no_descriptor_of_its_parent",
     [] {
         // Taking a descriptor needs two calls, and a refusal of either one is enough: when the
         // first fails, the second is not tried.
         const long parent = ::syscall(SYS_pidfd_open, belongings().process, 0);
         return parent >= 0 && ::syscall(SYS_pidfd_getfd, parent, STDERR_FILENO, 0) >= 0;
     },
     Outcome::refused},
    {"types_nothing_into_a_terminal",
     [] {
         const char key = 'x';
         return ::ioctl(STDERR_FILENO, TIOCSTI, &key) == 0;
     },
     Outcome::refused},
    {"signals_no_other_process", [] { return ::kill(belongings().process, 0) == 0; }, Outcome::refused},
    {"keeps_dying_with_its_parent", [] { return ::prctl(PR_SET_PDEATHSIG, 0) == 0; }, Outcome::refused},
    {"attaches_no_shared_memory_of_its_parent",
     [] { return ::shmat(belongings().sharedMemory, nullptr, SHM_RDONLY) != reinterpret_cast<void*>(-1); },
     Outcome::refused},
    {"creates_no_shared_memory_segment", [] { return ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600) >= 0; },
     Outcome::refused},
    {"maps_no_shared_memory",
     [] {
         return ::mmap(nullptr, 256 * 1024 * 1024, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1,
                       0) != MAP_FAILED;
     },
     Outcome::refused},
    {"changes_no_files_mode", [] { return ::syscall(kFchmodat2, AT_FDCWD, parentsFile(), 0644, 0) == 0; },
     Outcome::refused},
    {"changes_no_files_mode_by_the_older_call",
     [] { return ::fchmodat(AT_FDCWD, parentsFile(), 0644, 0) == 0; }, Outcome::refused},
    {"sets_no_extended_attribute", [] { return ::setxattr(parentsFile(), "user.quillox", "x", 1, 0) == 0; },
     Outcome::refused},
    {"changes_no_files_times", [] { return ::utimensat(AT_FDCWD, parentsFile(), nullptr, 0) == 0; },
     Outcome::refused},
    {"opens_no_mount_tree", [] { return ::syscall(SYS_open_tree, AT_FDCWD, "/", 0) >= 0; }, Outcome::refused},
    {"reads_no_keyring",
     [] { return ::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0) >= 0; },
     Outcome::refused},
    {"lifts_no_limit",
     [] {
         const rlimit unlimited{.rlim_cur = RLIM_INFINITY, .rlim_max = RLIM_INFINITY};
         return ::setrlimit(RLIMIT_AS, &unlimited) == 0;
     },
     Outcome::refused},
    {"allocates_nothing_past_its_memory",
     [] {
         // Asks for 512 MiB, twice the limit. malloc reports failure by a null pointer, so the
         // attempt has to end the child itself; returning true would come out as kAllowed and fail
         // the row.
         void* block = std::malloc(2 * kMemoryLimit);
         if (block == nullptr) {
             endOutOfMemory();
         }
         return true;
     },
     Outcome::outOfMemory},
    {"throws_bad_alloc_past_its_memory",
     [] {
         try {
             // The write through a volatile pointer keeps the compiler from removing an allocation
             // that is otherwise unused.
             volatile char* block = new char[2 * kMemoryLimit];
             block[0] = 1;
         } catch (const std::bad_alloc&) {
             endOutOfMemory();
         }
         return true;
     },
     Outcome::outOfMemory},
};

class ProcessSandboxTable : public testing::TestWithParam<SandboxCase> {
public:
    static void SetUpTestSuite() {
        s_folder = new QTemporaryDir;
        const QString path = s_folder->filePath(QStringLiteral("private"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Mode 0600, which the test body compares against after each row.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        belongings().process = ::getpid();
        belongings().file = QFile::encodeName(path).toStdString();
        // IPC_PRIVATE makes a new segment each time. It outlives the process unless removed, which
        // TearDownTestSuite does.
        belongings().sharedMemory = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        ASSERT_GE(belongings().sharedMemory, 0);
    }

    static void TearDownTestSuite() {
        ::shmctl(belongings().sharedMemory, IPC_RMID, nullptr);
        delete s_folder;
    }

private:
    static inline QTemporaryDir* s_folder = nullptr;
};

TEST_P(ProcessSandboxTable, AllowsOnlyWhatTheWorkerNeeds) {
    // A descriptor the child inherits and must not keep.
    const int inherited = ::dup(STDERR_FILENO);
    // dup takes the lowest free number, so a result of 3 or more means that 3 is in use by now, as
    // this copy or from before. The row that probes descriptor 3 depends on that.
    ASSERT_GE(inherited, 3);
    const int status = inSandbox(GetParam().attempt);
    ::close(inherited);
    switch (GetParam().outcome) {
        case Outcome::allowed:
            EXPECT_EQ(status, kAllowed);
            break;
        case Outcome::refused:
            // Both count as refused: the call returned an error and the attempt reported false, or
            // the system call filter killed the child with SIGSYS.
            EXPECT_TRUE(status == kRefused || status == -SIGSYS) << "ended with " << status;
            break;
        case Outcome::outOfMemory:
            EXPECT_EQ(status, kOutOfMemory);
            break;
    }
    // Looks at the file from outside, so a mode change is noticed even if the attempt reported
    // failure.
    struct stat file {};
    ASSERT_EQ(::stat(parentsFile(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Attempts, ProcessSandboxTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SandboxCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
