/*
 * Checks how HTML becomes plain text in two separate steps: taking the text content of the body,
 * and decoding raw bytes by their charset. Each step has a table of named rows that one
 * parameterized test runs through. A further test feeds extremely deep nesting to the body step.
 */
#include "platform/text/html_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The caller chooses which elements lose their text, so all body tests here pass the same list.
const QStringList kRemoved = {QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("meta"),
                              QStringLiteral("head")};

struct BodyTextCase {
    const char* name;
    const char* html;
    const char* text;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of the
// raw bytes of the struct.
void PrintTo(const BodyTextCase& row, std::ostream* stream) {
    *stream << row.name;
}

class BodyText : public ::testing::TestWithParam<BodyTextCase> {};

TEST_P(BodyText, IsTheBodysTextContent) {
    EXPECT_EQ(HtmlText::bodyText(QString::fromUtf8(GetParam().html), kRemoved),
              QString::fromUtf8(GetParam().text));
}

// Text is joined exactly as it stands: "One " and "two" keep their space, while the list items "a"
// and "b" become "ab" because no separator is put between elements. Input without any tags still
// counts as body text, but a lone title gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    HtmlText, BodyText,
    ::testing::Values(
        BodyTextCase{
            "nested_elements_joined_without_separators",
            "<html><body><h1>Title</h1><p>One <b>two</b></p><ul><li>a</li><li>b</li></ul></body></html>",
            "TitleOne twoab"},
        BodyTextCase{"white_space_kept", "<body>\n  <p>a  b</p>\n</body>", "\n  a  b\n"},
        BodyTextCase{
            "removed_elements_anywhere",
            "<head><title>T</title><style>x{}</style></head><body>A<script>var s = '<b>no</b>';</script>"
            "B<style>p{}</style>C<meta name=x>D</body>",
            "ABCD"},
        BodyTextCase{"entities_decoded",
                     "<body>Fish &amp; chips &eacute;t&eacute; &#8364;5 &lt;ok&gt;</body>",
                     "Fish & chips été €5 <ok>"},
        BodyTextCase{"comments_left_out", "<body>a<!-- hidden -->b</body>", "ab"},
        BodyTextCase{"template_content_left_out", "<body>a<template>hidden</template>b</body>", "ab"},
        BodyTextCase{"text_without_any_markup", "just words", "just words"},
        BodyTextCase{"unclosed_tags_tolerated", "<body><div><p>open <b>bold<i>both</body>", "open boldboth"},
        BodyTextCase{"no_body", "<title>Only a title</title><script>x()</script>", ""},
        BodyTextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlText, DeepNestingEndsWithoutOverflow) {
    // Two million characters of opening tags that are never closed. A walk that recursed once per
    // level without a limit could exhaust the stack.
    const QString html = QStringLiteral("<div>").repeated(400'000) + QStringLiteral("deep");
    // The parser stops descending at its depth limit, so the innermost text is dropped.
    EXPECT_TRUE(HtmlText::bodyText(html, kRemoved).isEmpty());
}

// The body is kept as bytes because the rows differ in encoding; the expected text is UTF-8.
struct DecodeCase {
    const char* name;
    QByteArray body;
    QByteArray contentType;
    const char* text;
};

void PrintTo(const DecodeCase& row, std::ostream* stream) {
    *stream << row.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, UsesTheDeclaredCharset) {
    EXPECT_EQ(HtmlText::decode(GetParam().body, GetParam().contentType), QString::fromUtf8(GetParam().text));
}

// "é" is the single byte E9 in ISO-8859-1 and the pair C3 A9 in UTF-8, so a wrong choice of
// charset changes the text. The meta tag decides when the header names no charset, and the tag
// itself stays in the output because decoding removes no markup. An unknown charset name ends in
// UTF-8 and not in an error.
INSTANTIATE_TEST_SUITE_P(HtmlText, Decode,
                         ::testing::Values(DecodeCase{"content_type_charset", "caf\xe9",
                                                      "text/html; charset=ISO-8859-1", "café"},
                                           DecodeCase{"quoted_content_type_charset", "caf\xe9",
                                                      "text/html; charset=\"iso-8859-1\"", "café"},
                                           DecodeCase{"meta_charset", "<meta charset=\"iso-8859-1\">caf\xe9",
                                                      "text/html", "<meta charset=\"iso-8859-1\">café"},
                                           DecodeCase{"utf8_by_default", "caf\xc3\xa9", "text/html", "café"},
                                           DecodeCase{"unknown_charset_falls_back", "caf\xc3\xa9",
                                                      "text/html; charset=no-such-charset", "café"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
