/*
 * Checks MimeTypes::forPath() against a table of paths, where std::nullopt means that no type is
 * found.
 */
#include "core/constants/mime_types.h"

#include <gtest/gtest.h>

namespace {

struct MimeCase {
    const char* path;
    std::optional<QString> expected;
};

TEST(MimeTypes, LooksUpTheLastExtensionOfTheFileNameWithoutRegardToCase) {
    const MimeCase cases[] = {
        {"/home/u/Photo.HEIC", QStringLiteral("image/heic")},
        {"scan.heif", QStringLiteral("image/heif")},
        {"a.jpeg", QStringLiteral("image/jpeg")},
        {"archive.tar.gz", QStringLiteral("application/gzip")},
        {"report.PDF", QStringLiteral("application/pdf")},
        {"picture.bmp", QStringLiteral("image/bmp")},
        {"notes", std::nullopt},
        {"trailing.", std::nullopt},
        {"/home/u/dir.png/README", std::nullopt},
        {".bashrc", std::nullopt},
        {"unknown.qwxz", std::nullopt},
    };
    for (const MimeCase& c : cases) {
        EXPECT_EQ(MimeTypes::forPath(QString::fromUtf8(c.path)), c.expected) << c.path;
    }
}

}  // namespace
