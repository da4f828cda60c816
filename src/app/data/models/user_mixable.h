#pragma once

#include <QString>

#include <optional>

/// One of a user's mixables as the account page shows it: the address of the post's picture.
struct UserMixable {
    std::optional<QString> image;

    bool operator==(const UserMixable&) const = default;
};
