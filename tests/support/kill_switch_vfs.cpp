/*
 * Wraps SQLite's default VFS so that one chosen call on a watched file ends the process, and can
 * play a power cut by keeping writes in memory. installFromEnvironment fills one process-wide
 * state and registers the wrapper; SQLite then enters through killSwitchOpen, which opens the real
 * file in the space behind the wrapper's own. Write, truncate, sync and delete pass countCall
 * before they act, and in power-cut mode writes collect by path until a sync, truncate or close
 * passes them on. Reads and size queries lay the held writes over the real file, so SQLite sees
 * its own writes meanwhile.
 */
#include "support/kill_switch_vfs.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The call that comes at the kill never reaches the file: that is what a crash or a power cut leaves of
// the call in flight. As syncs are numbered with the writes, a kill at a sync leaves the writes before it
// done but not synced. A SIGKILL keeps what sits in the page cache, so by itself it models a crash of the
// process; the power cut, which also loses what was never synced, needs the writes held back here.

namespace {

// Owns a copy of the bytes, because the buffer SQLite hands to xWrite is only good for that call.
struct HeldWrite {
    sqlite3_int64 offset = 0;
    std::string bytes;
};

// The mutex guards counted and held. The other fields are set before the VFS is registered and
// only read afterwards, so they are used without it.
struct KillSwitchState {
    sqlite3_vfs* real = nullptr;
    // 0 means no kill: counted is raised before it is compared, so the first value it is compared
    // with is 1.
    long long killAt = 0;
    bool powerCut = false;
    std::uint64_t powerCutSeed = 0;
    long long counted = 0;
    std::mutex mutex;
    // Writes not yet synced, by file path, in the order they were made.
    std::map<std::string, std::vector<HeldWrite>> held;
};

// One state for all connections. As held is keyed by path and not by open file, two connections to
// the same file see each other's held writes, as they would through the page cache.
KillSwitchState& killSwitch() {
    static KillSwitchState state;
    return state;
}

// What SQLite allocates for an open file: this struct, then the real VFS's own file object. base
// must stay the first member, as SQLite's pointer to it is cast to this type, and the alignment
// rounds the size up to a multiple of 8 so that the real object behind it starts aligned.
struct alignas(8) KillSwitchFile {
    sqlite3_file base;
    const char* path;  // SQLite keeps the name alive until xClose
    // Settled once at open. An unwatched file is neither counted nor held.
    bool watched;

    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

KillSwitchFile* asKillSwitchFile(sqlite3_file* file) {
    return reinterpret_cast<KillSwitchFile*>(file);
}

// Goes by the end of the name: "a.box-wal" matches, "a.box-shm" does not. SQLite opens temporary
// files with a null name, which counts as no match.
bool isBoxFile(const char* path) {
    if (!path) {
        return false;
    }
    const std::string_view name(path);
    for (const std::string_view suffix : {".box", ".box-wal", ".box-journal"}) {
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
            return true;
        }
    }
    return false;
}

// Each held write reaches the file whole, not at all, or torn after a few of its sectors, drawn from the
// seed; SQLite may only rely on what it synced.
void letPartOfTheHeldWritesThrough(KillSwitchState& state) {
    constexpr size_t kDiskSectorSize = 512;
    // The same seed and the same held writes give the same outcome: the map is walked in path
    // order, the writes in the order they were made, and the engine's numbers are fixed by the C++
    // standard. Taking remainders keeps that, where a standard distribution could differ between
    // libraries.
    std::mt19937_64 draw(state.powerCutSeed);
    for (const auto& [path, writes] : state.held) {
        // Opened without O_CREAT, so a file that is no longer there is skipped and not made anew.
        // Its writes then take no numbers from the sequence.
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0) {
            continue;
        }
        for (const HeldWrite& write : writes) {
            size_t length = 0;
            switch (draw() % 3) {
                case 0:
                    break;
                case 1:
                    length = write.bytes.size();
                    break;
                default:
                    // A 4096-byte write gives 4096 / 512 + 1 = 9, so 0 to 8 sectors go through,
                    // which includes nothing and the whole. A 24-byte write gives 0 + 1 = 1, so
                    // the remainder is 0 and nothing goes through here: a write shorter than a
                    // sector arrives whole or not at all.
                    length =
                        std::min(write.bytes.size(),
                                 kDiskSectorSize * (draw() % (write.bytes.size() / kDiskSectorSize + 1)));
                    break;
            }
            if (length > 0) {
                [[maybe_unused]] const ssize_t written =
                    ::pwrite(fd, write.bytes.data(), length, write.offset);
            }
        }
        ::close(fd);
    }
}

// Numbers one call that changes a box file, and ends the process when it is the call to die at.
void countCall() {
    KillSwitchState& state = killSwitch();
    // Held until the process dies, so no other thread can count a call or change the held writes
    // while they are let through. The mutex is not recursive, so callers must not hold it.
    const std::lock_guard lock(state.mutex);
    if (++state.counted != state.killAt) {
        return;
    }
    // The call in flight is not among the held writes, because killSwitchWrite counts before it
    // adds its own. In a plain kill nothing is held and this step is not needed.
    if (state.powerCut) {
        letPartOfTheHeldWritesThrough(state);
    }
    ::kill(::getpid(), SIGKILL);
}

bool holdsWrites(const KillSwitchFile* file) {
    return file->watched && killSwitch().powerCut;
}

// Hands a file's held writes to the real file in the order they were made, so that a later write
// still covers an earlier one. The list goes by path, so it also takes in writes made through
// other open handles of that file, just as a sync covers the file and not the handle. With nothing
// held it is a success that does nothing.
int passHeldWritesOn(KillSwitchFile* file) {
    KillSwitchState& state = killSwitch();
    std::vector<HeldWrite> writes;
    {
        // The lock covers only taking the list out; the real writes run without it.
        const std::lock_guard lock(state.mutex);
        const auto found = state.held.find(file->path);
        if (found == state.held.end()) {
            return SQLITE_OK;
        }
        writes = std::move(found->second);
        state.held.erase(found);
    }
    sqlite3_file* real = file->real();
    for (const HeldWrite& write : writes) {
        const int code = real->pMethods->xWrite(real, write.bytes.data(),
                                                static_cast<int>(write.bytes.size()), write.offset);
        if (code != SQLITE_OK) {
            return code;
        }
    }
    return SQLITE_OK;
}

int killSwitchClose(sqlite3_file* base) {
    KillSwitchFile* file = asKillSwitchFile(base);
    // SQLite syncs every file it keeps before closing it, so what is still held belongs to a file that it
    // is done with; it goes on like any write to a closed file.
    if (holdsWrites(file)) {
        passHeldWritesOn(file);
    }
    sqlite3_file* real = file->real();
    return real->pMethods->xClose(real);
}

// The size SQLite would see had the held writes reached the file: the larger of the real size and
// the furthest end of a held write. With 4096 bytes on disk and 4096 held at offset 8192, it is
// 12288.
int killSwitchFileSize(sqlite3_file* base, sqlite3_int64* size) {
    KillSwitchFile* file = asKillSwitchFile(base);
    sqlite3_file* real = file->real();
    const int code = real->pMethods->xFileSize(real, size);
    if (code != SQLITE_OK || !holdsWrites(file)) {
        return code;
    }
    KillSwitchState& state = killSwitch();
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.held.find(file->path); found != state.held.end()) {
        for (const HeldWrite& write : found->second) {
            *size =
                std::max<sqlite3_int64>(*size, write.offset + static_cast<sqlite3_int64>(write.bytes.size()));
        }
    }
    return SQLITE_OK;
}

// Reads the real file first and then copies the overlapping part of each held write over the
// buffer.
int killSwitchRead(sqlite3_file* base, void* buffer, int amount, sqlite3_int64 offset) {
    KillSwitchFile* file = asKillSwitchFile(base);
    sqlite3_file* real = file->real();
    const int code = real->pMethods->xRead(real, buffer, amount, offset);
    // A short read is no failure yet, as the missing part may be held. SQLite requires a VFS to
    // fill the rest of the buffer with zeros in that case, so a gap that no held write covers
    // reads as zeros.
    if ((code != SQLITE_OK && code != SQLITE_IOERR_SHORT_READ) || !holdsWrites(file)) {
        return code;
    }
    sqlite3_int64 size = 0;
    // Asked before the lock is taken, because killSwitchFileSize locks the same mutex and would
    // otherwise deadlock.
    if (const int sizeCode = killSwitchFileSize(base, &size); sizeCode != SQLITE_OK) {
        return sizeCode;
    }
    KillSwitchState& state = killSwitch();
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.held.find(file->path); found != state.held.end()) {
        // Later writes cover earlier ones, as they would in the page cache.
        for (const HeldWrite& write : found->second) {
            // The overlap of the read and the write, in file offsets. Reading 100 bytes at 1000
            // over a held write of 50 bytes at 980 gives 1000 to 1030: 30 bytes go to the start of
            // the buffer, taken from byte 20 of the write. Without overlap, from is not below to
            // and nothing is copied.
            const sqlite3_int64 from = std::max(offset, write.offset);
            const sqlite3_int64 to =
                std::min(offset + amount, write.offset + static_cast<sqlite3_int64>(write.bytes.size()));
            if (from < to) {
                std::memcpy(static_cast<char*>(buffer) + (from - offset),
                            write.bytes.data() + (from - write.offset), static_cast<size_t>(to - from));
            }
        }
    }
    // Judged by the merged size, not by the real read's code: a read of 4096 bytes at 4096 is
    // whole once the size is 8192, even if the real file ended earlier.
    return offset + amount <= size ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

// Counting comes first, so a write that is killed is neither held nor passed on.
int killSwitchWrite(sqlite3_file* base, const void* data, int amount, sqlite3_int64 offset) {
    KillSwitchFile* file = asKillSwitchFile(base);
    if (file->watched) {
        countCall();
    }
    if (holdsWrites(file)) {
        KillSwitchState& state = killSwitch();
        const std::lock_guard lock(state.mutex);
        // The first write to a path creates its list. SQLite gets its OK here, and an error of the
        // real write shows only when the list is passed on.
        state.held[file->path].push_back(
            HeldWrite{offset, std::string(static_cast<const char*>(data), static_cast<size_t>(amount))});
        return SQLITE_OK;
    }
    sqlite3_file* real = file->real();
    return real->pMethods->xWrite(real, data, amount, offset);
}

// Unlike a write, a truncate takes effect on the real file at once, also in power-cut mode. What
// was held until then reaches the page cache with it and is out of the power cut's reach from
// there on.
int killSwitchTruncate(sqlite3_file* base, sqlite3_int64 size) {
    KillSwitchFile* file = asKillSwitchFile(base);
    if (file->watched) {
        countCall();
    }
    // The held writes go first so that the cut applies to them too.
    if (holdsWrites(file)) {
        if (const int code = passHeldWritesOn(file); code != SQLITE_OK) {
            return code;
        }
    }
    sqlite3_file* real = file->real();
    return real->pMethods->xTruncate(real, size);
}

// In power-cut mode this is the point from which earlier writes survive the kill; otherwise it
// only counts. Files that are not watched get their real sync.
int killSwitchSync(sqlite3_file* base, int flags) {
    KillSwitchFile* file = asKillSwitchFile(base);
    if (!file->watched) {
        sqlite3_file* real = file->real();
        return real->pMethods->xSync(real, flags);
    }
    countCall();
    // The disk itself is never synced: a kill keeps the page cache and the power cut is played here, so
    // a real sync would only make every run wait for the disk.
    return holdsWrites(file) ? passHeldWritesOn(file) : SQLITE_OK;
}

// This and the other plain forwards pass the real file object, not the wrapper's, because the real
// VFS casts its argument to its own type. They are not numbered.
int killSwitchLock(sqlite3_file* base, int level) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xLock(real, level);
}

int killSwitchUnlock(sqlite3_file* base, int level) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xUnlock(real, level);
}

int killSwitchCheckReservedLock(sqlite3_file* base, int* reserved) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int killSwitchFileControl(sqlite3_file* base, int operation, void* argument) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xFileControl(real, operation, argument);
}

// The real file's answer, like the device characteristics after it, so SQLite plans its journal
// writes and syncs as it would without the wrapper.
int killSwitchSectorSize(sqlite3_file* base) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xSectorSize(real);
}

int killSwitchDeviceCharacteristics(sqlite3_file* base) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}

// The WAL index lives in memory that the real VFS maps. SQLite changes it directly through the
// pointer, so those changes are neither counted nor held.
int killSwitchShmMap(sqlite3_file* base, int region, int size, int extend, void volatile** memory) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xShmMap(real, region, size, extend, memory);
}

int killSwitchShmLock(sqlite3_file* base, int offset, int count, int flags) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xShmLock(real, offset, count, flags);
}

void killSwitchShmBarrier(sqlite3_file* base) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    real->pMethods->xShmBarrier(real);
}

int killSwitchShmUnmap(sqlite3_file* base, int deleteFlag) {
    sqlite3_file* real = asKillSwitchFile(base)->real();
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

// Version 2: no memory-mapped reads, which would pass by the held writes.
const sqlite3_io_methods kKillSwitchIoMethods = {
    2,
    killSwitchClose,
    killSwitchRead,
    killSwitchWrite,
    killSwitchTruncate,
    killSwitchSync,
    killSwitchFileSize,
    killSwitchLock,
    killSwitchUnlock,
    killSwitchCheckReservedLock,
    killSwitchFileControl,
    killSwitchSectorSize,
    killSwitchDeviceCharacteristics,
    killSwitchShmMap,
    killSwitchShmLock,
    killSwitchShmBarrier,
    killSwitchShmUnmap,
    nullptr,
    nullptr,
};

int killSwitchOpen(sqlite3_vfs*, const char* name, sqlite3_file* base, int flags, int* outFlags) {
    KillSwitchFile* file = asKillSwitchFile(base);
    file->path = name;
    // Both must hold: the kind of file SQLite asks for and the name. A temporary database or a
    // statement journal stays unwatched whatever its name.
    file->watched =
        (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0 && isBoxFile(name);
    sqlite3_vfs* real = killSwitch().real;
    const int code = real->xOpen(real, name, file->real(), flags, outFlags);
    // SQLite calls xClose on a file whose pMethods is set, even when its open failed. Null keeps
    // it from closing a real file that did not open.
    base->pMethods = code == SQLITE_OK ? &kKillSwitchIoMethods : nullptr;
    return code;
}

// There are no open flags here, so the name alone decides whether the delete counts.
int killSwitchDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
    KillSwitchState& state = killSwitch();
    if (!isBoxFile(name)) {
        return state.real->xDelete(state.real, name, syncDirectory);
    }
    countCall();
    {
        // Without this, a new file at the same path would inherit the writes of the deleted one.
        const std::lock_guard lock(state.mutex);
        state.held.erase(name);
    }
    // The directory is not synced, for the same reason that killSwitchSync leaves out the real
    // sync.
    return state.real->xDelete(state.real, name, 0);
}

// The calls on the VFS itself are handed on with the real VFS as first argument, since it may keep
// data of its own there.
int killSwitchAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xAccess(real, name, flags, result);
}

int killSwitchFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xFullPathname(real, name, size, out);
}

void* killSwitchDlOpen(sqlite3_vfs*, const char* name) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xDlOpen(real, name);
}

void killSwitchDlError(sqlite3_vfs*, int size, char* message) {
    sqlite3_vfs* real = killSwitch().real;
    real->xDlError(real, size, message);
}

// Returns a pointer to a function that takes and returns nothing, the type SQLite declares for
// xDlSym.
void (*killSwitchDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xDlSym(real, handle, symbol);
}

void killSwitchDlClose(sqlite3_vfs*, void* handle) {
    sqlite3_vfs* real = killSwitch().real;
    real->xDlClose(real, handle);
}

int killSwitchRandomness(sqlite3_vfs*, int size, char* out) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xRandomness(real, size, out);
}

int killSwitchSleep(sqlite3_vfs*, int microseconds) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xSleep(real, microseconds);
}

int killSwitchCurrentTime(sqlite3_vfs*, double* now) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xCurrentTime(real, now);
}

int killSwitchGetLastError(sqlite3_vfs*, int size, char* message) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xGetLastError(real, size, message);
}

int killSwitchCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    sqlite3_vfs* real = killSwitch().real;
    return real->xCurrentTimeInt64(real, now);
}

// An unset variable and text without a leading number both give 0.
long long numberFromEnvironment(const char* variable) {
    const char* text = std::getenv(variable);
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

}  // namespace

void KillSwitchVfs::installFromEnvironment() {
    // Static because SQLite keeps the pointer after registration and does not copy the struct.
    static sqlite3_vfs vfs;
    KillSwitchState& state = killSwitch();
    // A second run would find this wrapper as the default VFS and make it forward to itself
    // without end. The check takes no lock, so the first call belongs before other threads start.
    if (state.real) {
        return;
    }
    sqlite3_initialize();
    state.real = sqlite3_vfs_find(nullptr);
    state.killAt = numberFromEnvironment(kKillAtWriteVariable);
    // Being set is enough, so a seed of 0 is a power cut too.
    state.powerCut = std::getenv(kPowerCutSeedVariable) != nullptr;
    state.powerCutSeed = static_cast<std::uint64_t>(numberFromEnvironment(kPowerCutSeedVariable));

    // Version 2 is the first with xCurrentTimeInt64; version 3 would add the system call
    // overrides, which are not provided.
    vfs.iVersion = 2;
    // Room for both objects, as SQLite allocates this many bytes for each file and the real one
    // starts right after KillSwitchFile.
    vfs.szOsFile = static_cast<int>(sizeof(KillSwitchFile)) + state.real->szOsFile;
    vfs.mxPathname = state.real->mxPathname;
    vfs.zName = "quillox-kill-switch";
    vfs.xOpen = killSwitchOpen;
    vfs.xDelete = killSwitchDelete;
    vfs.xAccess = killSwitchAccess;
    vfs.xFullPathname = killSwitchFullPathname;
    vfs.xDlOpen = killSwitchDlOpen;
    vfs.xDlError = killSwitchDlError;
    vfs.xDlSym = killSwitchDlSym;
    vfs.xDlClose = killSwitchDlClose;
    vfs.xRandomness = killSwitchRandomness;
    vfs.xSleep = killSwitchSleep;
    vfs.xCurrentTime = killSwitchCurrentTime;
    vfs.xGetLastError = killSwitchGetLastError;
    vfs.xCurrentTimeInt64 = killSwitchCurrentTimeInt64;
    // Comes last, when the state and the table are complete. The 1 makes it the default, so
    // databases opened without naming a VFS go through it.
    sqlite3_vfs_register(&vfs, 1);
}

// At the end of a run that was not killed, this is the highest kill number that an identical run
// would still reach.
long long KillSwitchVfs::countedCalls() {
    KillSwitchState& state = killSwitch();
    const std::lock_guard lock(state.mutex);
    return state.counted;
}
