/*
 * Checks the tree reader against the slower source of the same facts, the elements' own
 * attributes. A peer application shows a window, the reader opens it with a depth limit, and a
 * recursive walk goes down both trees side by side, gathering differences as text so one run
 * reports them all. A last test covers what cannot be opened, where the reader must return
 * nothing.
 */
#include "platform/desktop/ax_tree_reader.h"

#include "support/peer_app.h"

#include <gtest/gtest.h>

namespace {

constexpr int kDepthLimit = 5;

std::optional<QString> stringOf(const QVariant& value) {
    // The type must be exactly QString. A number or an invalid QVariant gives nullopt, where
    // toString() alone would turn 5 into "5" and a missing value into an empty text.
    return value.metaType() == QMetaType::fromType<QString>() ? std::optional<QString>(value.toString())
                                                              : std::nullopt;
}

QString shown(const std::optional<QString>& text) {
    // The quotes keep an empty text, shown as "", apart from an absent one, shown as none.
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("none");
}

// Compares what the reader says of each element with what the element answers one attribute at a time,
// down to the depth limit; returns the differences, one a line, with the element's place.
QStringList differences(AxTreeReader& reader, AxTreeReader::Node node, const AxElement& element, int depth,
                        const QString& place) {
    QStringList found;
    auto attribute = [&](const char* name) { return element.attribute(QString::fromLatin1(name)); };
    const bool password = attribute(AxAttribute::kRole) == QLatin1String("AXPasswordText");
    if (reader.isPassword(node) != password) {
        found.append(place + QStringLiteral(": password %1").arg(password));
    }
    // The comparison ends at a password field: its value, title and children are neither compared
    // nor written into the failure text.
    if (password) {
        return found;
    }
    if (const std::optional<QString> value = stringOf(attribute(AxAttribute::kValue));
        reader.value(node) != value) {
        found.append(place +
                     QStringLiteral(": value %1, read %2").arg(shown(value), shown(reader.value(node))));
    }
    const QString title = stringOf(attribute(AxAttribute::kTitle)).value_or(QString());
    // A missing title and an empty one count as equal here. For the value above they differ,
    // because the optionals are compared directly.
    if (reader.title(node).value_or(QString()) != title) {
        found.append(place + QStringLiteral(": title \"%1\", read %2").arg(title, shown(reader.title(node))));
    }
    // The window is depth 0, so elements at depth 5 are still compared, but the reader must report
    // no children for them even if the element itself has some.
    if (depth == kDepthLimit) {
        EXPECT_TRUE(reader.children(node).isEmpty()) << place.toStdString();
        return found;
    }
    const QList<AxElement> children = attribute(AxAttribute::kChildren).value<QList<AxElement>>();
    const QList<AxTreeReader::Node> read = reader.children(node);
    if (read.size() != children.size()) {
        found.append(place + QStringLiteral(": %1 children, read %2").arg(children.size()).arg(read.size()));
        // With different counts the indexes no longer pair the same elements, and going on would
        // only report follow-up differences.
        return found;
    }
    for (qsizetype i = 0; i < children.size(); ++i) {
        found += differences(reader, read[i], children[i], depth + 1,
                             place + QLatin1Char('/') + QString::number(i));
    }
    return found;
}

struct PeerCase {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QStringList arguments;
};

class AxTreeReading : public testing::TestWithParam<PeerCase> {};

// The peers hold the common kinds of element: groups nested past the depth limit, an entry field, a
// password field, a multi-line text, a blank field, and lists of labels shorter and longer than the
// longest list read in one call.
TEST_P(AxTreeReading, ReadsWhatTheElementsAnswerOneAttributeAtATime) {
    PeerApp peer(GetParam().arguments);
    ASSERT_TRUE(peer.ready());
    const std::unique_ptr<AxTreeReader> reader = AxTreeReader::open(peer.window(), kDepthLimit);
    // open() can return null; stopping here keeps the walk below from dereferencing it.
    ASSERT_TRUE(reader);
    const QStringList found =
        differences(*reader, AxTreeReader::kWindow, peer.window(), 0, QStringLiteral("window"));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, AxTreeReading,
    testing::Values(
        PeerCase{"fields",
                 {QStringLiteral("--label"), QStringLiteral("Visible words"), QStringLiteral("--blank-field"),
                  QStringLiteral("Blank one")}},
        PeerCase{"nested",
                 {QStringLiteral("--nest"), QStringLiteral("5"), QStringLiteral("--label"),
                  QStringLiteral("Deep label")}},
        PeerCase{"short_list", {QStringLiteral("--empty"), QStringLiteral("--labels"), QStringLiteral("40")}},
        PeerCase{"long_list",
                 {QStringLiteral("--empty"), QStringLiteral("--labels"), QStringLiteral("1100")}}),
    [](const testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

TEST(AxTreeReader, AWindowWithoutAnAccessibleTreeIsLeftToTheElements) {
    PeerApp peer({QStringLiteral("--accessibility-off")});
    ASSERT_TRUE(peer.ready());
    EXPECT_FALSE(AxTreeReader::open(peer.window(), kDepthLimit));
    // The application element is refused as well as the window, so callers must be ready for an
    // empty result from either.
    EXPECT_FALSE(AxTreeReader::open(AxElement::application(peer.pid()), kDepthLimit));
}

}  // namespace
