#pragma once

/// A step of a migration of the local chat history to the cloud; no migration runs yet, so it carries
/// nothing.
struct MigrationProgress {
    bool operator==(const MigrationProgress&) const = default;
};
