/*
 * Checks and converts raw bytes on their way to text. wideEncodingOf recognises UTF-16 and UTF-32
 * by mark or by content, and withWideTextAsUtf8 relies on it to decide whether to convert.
 * Counting and replacing malformed bytes share one scan, forEachMalformedByte, so the two agree on
 * which bytes are malformed. Bytes that need no change are returned as they came.
 */
#include "core/services/file_parser/utf8_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`; 0 when there is none.
qsizetype wellFormedSequenceLength(QByteArrayView bytes) {
    // `bytes` must not be empty, since the lead byte is read unchecked.
    const auto lead = quint8(bytes[0]);
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    // Bounds of the second byte, narrowed below for four lead bytes; later bytes take the full 80
    // to BF.
    quint8 low = 0x80;
    quint8 high = 0xBF;
    // C0 and C1 are left out because they could only begin an overlong form of an ASCII character.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte under A0 would be overlong, and after ED one over 9F would encode
        // a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 a second byte under 90 would be overlong, and after F4 one over 8F would pass
        // U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as malformed.
    if (bytes.size() < length) {
        return 0;
    }
    for (qsizetype index = 1; index < length; ++index) {
        const auto byte = quint8(bytes[index]);
        if (byte < (index == 1 ? low : 0x80) || byte > (index == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// Calls `onMalformed` with the place of each byte of `bytes` that belongs to no well-formed sequence.
template <typename OnMalformed>
void forEachMalformedByte(QByteArrayView bytes, OnMalformed&& onMalformed) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII are the common case; step over them eight bytes at a time.
        while (at + 8 <= bytes.size()) {
            // Copying into a word avoids an unaligned read. The mask tests the top bit of each
            // byte, so the machine's byte order does not matter.
            quint64 word = 0;
            std::copy_n(bytes.data() + at, 8, reinterpret_cast<char*>(&word));
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            at += 8;
        }
        if (at >= bytes.size()) {
            break;
        }
        const qsizetype length = wellFormedSequenceLength(bytes.sliced(at));
        // Only one byte is passed over, and the next is tried as a lead of its own: E2 82 41
        // reports E2 and 82, then accepts 41.
        if (length == 0) {
            onMalformed(at);
            ++at;
        } else {
            at += length;
        }
    }
}

// Whether `head` holds UTF-16 or UTF-32 code units of `width` bytes, of the byte order, throughout
// (an incomplete last one aside), none NUL, none a lone surrogate, at least half of them ASCII.
bool holdsWideUnits(QByteArrayView head, qsizetype width, bool bigEndian) {
    const qsizetype units = head.size() / width;
    if (units == 0) {
        return false;
    }
    qsizetype ascii = 0;
    bool afterHighSurrogate = false;
    for (qsizetype unit = 0; unit < units; ++unit) {
        quint32 value = 0;
        for (qsizetype index = 0; index < width; ++index) {
            // Assembles the unit from its most significant byte: 41 00 gives 0x0041 as little
            // endian and 0x4100 as big endian.
            const auto byte = quint8(head[unit * width + (bigEndian ? index : width - 1 - index)]);
            value = value << 8 | byte;
        }
        const bool high = value >= 0xD800 && value <= 0xDBFF;
        const bool low = value >= 0xDC00 && value <= 0xDFFF;
        // The last test refuses a low surrogate without a high one before it, and a high one not
        // followed by a low one. UTF-32 may hold no surrogates at all.
        if (value == 0 || value > 0x10FFFF || (width == 4 && (high || low)) || (low != afterHighSurrogate)) {
            return false;
        }
        afterHighSurrogate = width == 2 && high;
        ascii += value < 0x80 ? 1 : 0;
    }
    // Plain ASCII read as UTF-16 fails here: "ab" becomes the single unit 0x6261, which is not
    // ASCII.
    return 2 * ascii >= units;
}

}  // namespace

std::optional<QStringConverter::Encoding> Utf8Text::wideEncodingOf(QByteArrayView bytes) {
    using Encoding = QStringConverter::Encoding;
    constexpr qsizetype kHeadBytes = 4096;
    const QByteArrayView head = bytes.first(std::min(kHeadBytes, bytes.size()));
    // A mark settles the matter without a look at the units; a UTF-8 mark means the bytes are not
    // wide.
    if (const std::optional<Encoding> marked = QStringConverter::encodingForData(head)) {
        return *marked == Encoding::Utf8 ? std::nullopt : marked;
    }
    for (const auto& [encoding, width, bigEndian] :
         {std::tuple(Encoding::Utf32LE, 4, false), std::tuple(Encoding::Utf32BE, 4, true),
          std::tuple(Encoding::Utf16LE, 2, false), std::tuple(Encoding::Utf16BE, 2, true)}) {
        if (holdsWideUnits(head, width, bigEndian)) {
            return encoding;
        }
    }
    return std::nullopt;
}

QByteArray Utf8Text::withWideTextAsUtf8(const QByteArray& bytes, qsizetype maxBytes) {
    const std::optional<QStringConverter::Encoding> encoding = wideEncodingOf(bytes);
    if (!encoding) {
        return bytes;
    }
    // A multiple of 2 and of 4, so a chunk border never cuts a code unit in two.
    constexpr qsizetype kChunkBytes = 1024 * 1024;
    // One decoder serves all chunks, so the byte-order mark is looked for at the start of the text
    // only.
    QStringDecoder decoder(*encoding);
    QByteArray utf8;
    for (qsizetype at = 0; at < bytes.size() && utf8.size() < maxBytes; at += kChunkBytes) {
        utf8 += QString(decoder.decode(
                            QByteArrayView(bytes).sliced(at, std::min(kChunkBytes, bytes.size() - at))))
                    .toUtf8();
    }
    return utf8;
}

qsizetype Utf8Text::malformedBytes(QByteArrayView bytes) {
    qsizetype malformed = 0;
    forEachMalformedByte(bytes, [&malformed](qsizetype) { ++malformed; });
    return malformed;
}

// Copies the stretches between malformed bytes. For 61 FF 62 the scan reports place 1: "a" and
// U+FFFD are appended, keptFrom becomes 2, and the tail "b" follows.
QByteArray Utf8Text::withMalformedReplaced(const QByteArray& bytes) {
    QByteArray replaced;
    qsizetype keptFrom = 0;
    forEachMalformedByte(bytes, [&](qsizetype at) {
        // Still null only at the first malformed byte, so well-formed input costs no allocation.
        if (replaced.isNull()) {
            replaced.reserve(bytes.size() + bytes.size() / 2);
        }
        replaced += QByteArrayView(bytes).sliced(keptFrom, at - keptFrom);
        replaced += "\xEF\xBF\xBD";
        keptFrom = at + 1;
    });
    // Each report sets keptFrom to at least 1, so 0 means that nothing was malformed.
    if (keptFrom == 0) {
        return bytes;
    }
    replaced += QByteArrayView(bytes).sliced(keptFrom);
    return replaced;
}

QString Utf8Text::leadingText(QByteArrayView bytes, qsizetype chars) {
    // A UTF-16 unit takes at most three bytes, and a malformed byte gives one unit.
    const qint64 enough = 3 * qint64(chars) + 3;
    // For 100 characters at most 303 bytes are decoded. The product is taken in 64 bits and the
    // minimum brings it back within the view's size.
    return QString::fromUtf8(bytes.first(qsizetype(std::min<qint64>(bytes.size(), enough))));
}
