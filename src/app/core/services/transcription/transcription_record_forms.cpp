// The stored forms of a transcription record; these need no box, so the fuzz build compiles them alone.
#include "core/services/transcription/transcription_storage_service.h"

#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_json.h"
#include "platform/boxstore/box_range_error.h"

#include <QJsonObject>
#include <QtEndian>
#include <QtNumeric>

namespace {

// Bytes apart from the characters: three 4-byte lengths (id, text, path), the 8-byte creation
// time, and 4 bytes each for duration and text length, so 12 + 8 + 8 = 28. Change it together with
// the fields written below.
constexpr qsizetype kFixedSize = 28;

// Fills a buffer allocated once at its final size. Nothing checks the bounds and the bytes start
// uninitialized, so the size given must match exactly what is written.
class CompactWriter {
public:
    explicit CompactWriter(qsizetype size) : m_bytes(size, Qt::Uninitialized) {}

    void int32(qint32 value) {
        qToLittleEndian(value, m_bytes.data() + m_position);
        m_position += 4;
    }
    void int64(qint64 value) {
        qToLittleEndian(value, m_bytes.data() + m_position);
        m_position += 8;
    }
    void text(const QString& text) {
        // The prefix counts UTF-16 code units, not bytes: "abc" takes 4 + 3 * 2 = 10 bytes.
        int32(qint32(text.size()));
        for (const QChar unit : text) {
            qToLittleEndian(unit.unicode(), m_bytes.data() + m_position);
            m_position += 2;
        }
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

// Reads the fields in the order CompactWriter wrote them. Every read goes through take(), which
// throws BoxRangeError rather than pass the end. It only views the bytes, so they must outlive the
// reader.
class CompactReader {
public:
    explicit CompactReader(QByteArrayView bytes) : m_bytes(bytes) {}

    qint32 int32() { return qFromLittleEndian<qint32>(take(4)); }
    qint64 int64() { return qFromLittleEndian<qint64>(take(8)); }
    /// A length and that many code units; checked against the bytes left before anything is allocated.
    QString text(qint32 length) {
        if (length < 0) {
            throw BoxRangeError(QStringLiteral("a compact transcription declares the length %1").arg(length));
        }
        // Widened before doubling, so a large declared length cannot overflow 32 bits; take() then
        // rejects it before the string is allocated.
        const char* units = take(2 * qsizetype(length));
        QString text(length, Qt::Uninitialized);
        QChar* out = text.data();
        for (qint32 i = 0; i < length; ++i) {
            out[i] = QChar(qFromLittleEndian<quint16>(units + 2 * i));
        }
        return text;
    }

private:
    const char* take(qsizetype count) {
        // Compares with what is left instead of adding to the position. With 10 bytes and position
        // 8, a request for 4 fails because 4 > 2.
        if (count > m_bytes.size() - m_position) {
            throw BoxRangeError(QStringLiteral("a compact transcription of %1 bytes ends before byte %2")
                                    .arg(m_bytes.size())
                                    .arg(m_position + count));
        }
        const char* at = m_bytes.data() + m_position;
        m_position += count;
        return at;
    }

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

// Rounds towards minus infinity for a positive divisor, where plain division rounds towards zero:
// -1500 by 1000 gives -1 with a remainder, so the result is -2; 1500 gives 1.
qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Milliseconds as stored; a count whose microseconds do not fit 64 bits is damage.
std::chrono::microseconds fromMilliseconds(qint64 milliseconds) {
    qint64 micros = 0;
    if (qMulOverflow(milliseconds, qint64(1000), &micros)) {
        throw BoxRangeError(QStringLiteral("a transcription stores %1 ms").arg(milliseconds));
    }
    return std::chrono::microseconds(micros);
}

Timestamp timeFromMilliseconds(qint64 milliseconds) {
    return Timestamp::fromMicrosecondsSinceEpoch(fromMilliseconds(milliseconds).count());
}

}  // namespace

QByteArray TranscriptionStorageService::transcriptionToOptimizedBinary(
    const TranscriptionModel& transcription) {
    const QString path = transcription.audioFilePath.value_or(QString());
    // An id of 2 units, a text of 5 and no path give 28 + 2 * 7 = 42 bytes.
    CompactWriter writer(kFixedSize +
                         2 * (transcription.id.size() + transcription.text.size() + path.size()));
    writer.text(transcription.id);
    writer.text(transcription.text);
    // Floored so that times before the epoch also round to the earlier millisecond; microseconds
    // are lost here.
    writer.int64(floorDiv(transcription.createdAt.microsecondsSinceEpoch(), 1000));
    writer.int32(qint32(transcription.recordingDuration.count() / 1000));
    writer.int32(qint32(transcription.textLength));
    writer.text(path);
    return writer.take();
}

TranscriptionModel TranscriptionStorageService::optimizedBinaryToTranscription(QByteArrayView bytes) {
    CompactReader reader(bytes);
    TranscriptionModel transcription;
    // The id comes first, and storedIdOf relies on that to read it without decoding the rest.
    transcription.id = reader.text(reader.int32());
    transcription.text = reader.text(reader.int32());
    transcription.createdAt = timeFromMilliseconds(reader.int64());
    // A 32-bit count of milliseconds always fits as 64-bit microseconds, so this needs no overflow
    // check, unlike the map form.
    transcription.recordingDuration = std::chrono::milliseconds(reader.int32());
    transcription.textLength = reader.int32();
    const qint32 pathLength = reader.int32();
    // The writer stores a missing path and an empty one alike as length 0, and both come back as
    // no path.
    if (pathLength > 0) {
        transcription.audioFilePath = reader.text(pathLength);
    }
    return transcription;
}

TranscriptionModel TranscriptionStorageService::optimizedMapToTranscription(const BoxValue::Map& map) {
    const BoxValue path = map.value(QStringLiteral("audioFilePath"));
    TranscriptionModel transcription;
    transcription.id = map.value(QStringLiteral("id")).toText();
    transcription.text = map.value(QStringLiteral("text")).toText();
    transcription.createdAt = timeFromMilliseconds(map.value(QStringLiteral("createdAt")).toInt());
    transcription.recordingDuration =
        fromMilliseconds(map.value(QStringLiteral("recordingDuration")).toInt());
    transcription.textLength = map.value(QStringLiteral("textLength")).toInt();
    if (!path.isNull()) {
        transcription.audioFilePath = path.toText();
    }
    return transcription;
}

// Accepts each stored form of a record: compact bytes, a compact map, or a map in the model's JSON
// form. Another type throws, which loadHistory turns into a skipped element.
TranscriptionModel TranscriptionStorageService::readHistoryElement(const BoxValue& element) {
    switch (element.type()) {
        case BoxValue::Type::bytes:
            return optimizedBinaryToTranscription(element.toBytes());
        case BoxValue::Type::map: {
            const BoxValue::Map& map = element.toMap();
            // Both map forms have the same outer type; an integer createdAt, in milliseconds,
            // marks the compact one.
            if (map.value(QStringLiteral("createdAt")).type() == BoxValue::Type::integer) {
                return optimizedMapToTranscription(map);
            }
            return TranscriptionModel::fromJson(boxValueToJson(element).toObject());
        }
        default:
            throw BoxError(
                BoxError::Kind::format,
                QStringLiteral("a transcription stored as %1").arg(BoxValue::typeName(element.type())));
    }
}

// Gets the id without decoding the whole record. An element whose id cannot be read gives nullopt,
// which equals no id, so saving never replaces it and deleting never removes it.
std::optional<QString> TranscriptionStorageService::storedIdOf(const BoxValue& element) {
    try {
        if (element.type() == BoxValue::Type::bytes) {
            CompactReader reader(element.toBytes());
            return reader.text(reader.int32());
        }
        if (element.type() == BoxValue::Type::map) {
            const BoxValue id = element.toMap().value(QStringLiteral("id"));
            return id.isNull() ? QString() : id.toText();
        }
    } catch (const BoxRangeError&) {
    } catch (const BoxError&) {
    }
    return std::nullopt;
}
