#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>

#include <optional>

/// UTF-8 checks and decoding for the document parser.
namespace Utf8Text {

/// The bytes of `bytes` that belong to no well-formed UTF-8 sequence.
qsizetype malformedBytes(QByteArrayView bytes);
/// `bytes` with each of those bytes replaced by U+FFFD; `bytes` themselves when there is none.
QByteArray withMalformedReplaced(const QByteArray& bytes);
/// The UTF-16 or UTF-32 encoding of `bytes` by their first 4 kB: the one their byte-order mark names, or,
/// without a mark, the one whose code units they hold throughout, none of them NUL, at least half of them
/// ASCII; nothing for any other bytes.
std::optional<QStringConverter::Encoding> wideEncodingOf(QByteArrayView bytes);
/// `bytes` themselves, or, when they are wide text (wideEncodingOf), their text as UTF-8
/// without the byte-order mark, malformed units as U+FFFD, decoded a chunk at a time and only until it
/// holds at least `maxBytes` bytes: what a text of that size can show.
QByteArray withWideTextAsUtf8(const QByteArray& bytes, qsizetype maxBytes);
/// The leading bytes of `bytes` decoded leniently (malformed sequences as U+FFFD): all of them, or
/// enough that the text is longer than `chars` characters whenever more bytes follow.
QString leadingText(QByteArrayView bytes, qsizetype chars);

}  // namespace Utf8Text
