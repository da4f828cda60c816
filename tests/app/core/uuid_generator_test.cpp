/*
 * Draws a thousand identifiers from one generator, matches each against the lower-case version-4
 * UUID shape, and uses the size of a set to show that none repeated.
 */
#include "core/helpers/uuid_generator.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(UuidGenerator, MakesDistinctVersionFourTexts) {
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const UuidGenerator generator;
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = generator.v4();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

}  // namespace
