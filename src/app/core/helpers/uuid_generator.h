#pragma once

#include <QString>

/// Random (version 4) UUIDs in their lower-case text form with dashes.
class UuidGenerator {
public:
    QString v4() const;
};
