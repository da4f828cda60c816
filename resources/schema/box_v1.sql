-- Box format 1: typed values by key, the box's own settings, and values that were set aside instead of
-- being overwritten. The box fills meta in the same transaction.
CREATE TABLE meta (
    name TEXT PRIMARY KEY NOT NULL,
    value BLOB NOT NULL
);

CREATE TABLE entries (
    key TEXT PRIMARY KEY NOT NULL,
    value BLOB NOT NULL
);

CREATE TABLE set_aside (
    id INTEGER PRIMARY KEY,
    original_key TEXT NOT NULL,
    set_aside_at INTEGER NOT NULL,
    value BLOB NOT NULL
);
