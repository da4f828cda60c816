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
/// The leading bytes of `bytes` decoded leniently (malformed sequences as U+FFFD): all of them, or
/// enough that the text is longer than `chars` characters whenever more bytes follow.
QString leadingText(QByteArrayView bytes, qsizetype chars);

}  // namespace Utf8Text
