#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// UTF-8 checks and decoding for the document parser.
namespace Utf8Text {

/// The bytes of `bytes` that belong to no well-formed UTF-8 sequence.
qsizetype malformedBytes(QByteArrayView bytes);
/// `bytes` with each of those bytes replaced by U+FFFD; `bytes` themselves when there is none.
QByteArray withMalformedReplaced(const QByteArray& bytes);
/// Whether `bytes` start with a UTF-16 or UTF-32 byte-order mark.
bool startsWithWideByteOrderMark(QByteArrayView bytes);
/// `bytes` themselves, or, when they start with a UTF-16 or UTF-32 byte-order mark, their text as UTF-8
/// without the mark, malformed units as U+FFFD.
QByteArray withWideTextAsUtf8(const QByteArray& bytes);
/// The leading bytes of `bytes` decoded leniently (malformed sequences as U+FFFD): all of them, or
/// enough that the text is longer than `chars` characters whenever more bytes follow.
QString leadingText(QByteArrayView bytes, qsizetype chars);

}  // namespace Utf8Text
