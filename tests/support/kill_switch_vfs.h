#pragma once

/// A SQLite VFS around the default one that numbers every call changing a box file on the disk (write,
/// sync, truncate and delete of a ".box" file, its WAL or its rollback journal, in one sequence from 1) and
/// kills the process with SIGKILL when the call numbered QUILLOX_KILL_AT_WRITE comes, before it reaches
/// the file. With QUILLOX_KILL_POWER_CUT_SEED set, writes stay in memory until their file is synced, and
/// at the kill only a random part of them (chosen by that seed, some torn) reaches the file, as after a
/// power cut.
class KillSwitchVfs {
public:
    static constexpr char kKillAtWriteVariable[] = "QUILLOX_KILL_AT_WRITE";
    static constexpr char kPowerCutSeedVariable[] = "QUILLOX_KILL_POWER_CUT_SEED";

    /// Registers the VFS as the process's default, reading the two variables. Call once, before any
    /// database opens; without QUILLOX_KILL_AT_WRITE it only counts.
    static void installFromEnvironment();
    /// The calls numbered so far.
    static long long countedCalls();
};
