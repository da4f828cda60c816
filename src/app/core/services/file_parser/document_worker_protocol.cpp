/*
 * Converts between the structures the two processes use and the arguments and bytes that pass
 * between them. The functions belong together and must change together: arguments with
 * limitsFromArguments, requestHead with headMapLength and readRequestHead, encodeReply with
 * decodeReply. The readers that return an optional give nothing when the count, types or ranges
 * they check do not match.
 */
#include "core/services/file_parser/document_worker_protocol.h"

#include "core/services/file_parser/file_parser_limits.h"

#include <QCborMap>
#include <QCborValue>

namespace {

const QString kMemoryArgument = QStringLiteral("--memory-bytes");
const QString kDeadlineArgument = QStringLiteral("--deadline-ms");

// These integers are the keys in the CBOR maps, so reordering the names changes the exchanged
// bytes, and both processes must be built with the same order.
enum ReplyKey : int { success, error, content, metadata, isBinary };
enum HeadKey : int { fileName, mimeType, size };

// The parser's facts are texts and counts.
QCborMap metadataMap(const QVariantMap& metadata) {
    QCborMap map;
    for (auto fact = metadata.constBegin(); fact != metadata.constEnd(); ++fact) {
        // Whatever is not a QString is stored as a 64-bit integer, so a new kind of fact needs a
        // branch here and in decodeReply.
        map.insert(fact.key(), fact->typeId() == QMetaType::QString ? QCborValue(fact->toString())
                                                                    : QCborValue(fact->toLongLong()));
    }
    return map;
}

}  // namespace

QStringList DocumentWorkerProtocol::arguments(const Limits& limits) {
    return {kMemoryArgument, QString::number(limits.memoryBytes), kDeadlineArgument,
            QString::number(limits.deadlineMilliseconds)};
}

std::optional<DocumentWorkerProtocol::Limits> DocumentWorkerProtocol::limitsFromArguments(
    const QStringList& arguments) {
    // The size test comes first, since the index accesses after it need all four arguments.
    if (arguments.size() != 4 || arguments[0] != kMemoryArgument || arguments[2] != kDeadlineArgument) {
        return std::nullopt;
    }
    bool memoryOk = false;
    bool deadlineOk = false;
    const Limits limits{.memoryBytes = arguments[1].toLongLong(&memoryOk),
                        .deadlineMilliseconds = arguments[3].toLongLong(&deadlineOk)};
    if (!memoryOk || !deadlineOk || limits.memoryBytes <= 0 || limits.deadlineMilliseconds <= 0) {
        return std::nullopt;
    }
    return limits;
}

int DocumentWorkerProtocol::cpuSeconds(const Limits& limits) {
    // Adding 999 rounds up to whole seconds, and the extra second lets the deadline pass first:
    // 1500 ms gives 2 + 1 = 3, and 2000 ms also gives 3.
    return int((limits.deadlineMilliseconds + 999) / 1000) + 1;
}

QByteArray DocumentWorkerProtocol::requestHead(const QString& fileName, const QString& mimeType,
                                               qint64 size) {
    const QByteArray map =
        QCborMap{{HeadKey::fileName, fileName}, {HeadKey::mimeType, mimeType}, {HeadKey::size, size}}
            .toCborValue()
            .toCbor();
    QByteArray head(kHeadLengthBytes, Qt::Uninitialized);
    for (qsizetype index = 0; index < kHeadLengthBytes; ++index) {
        // Lowest byte first: a map of 300 bytes (0x12C) gives 2C 01 00 00.
        head[index] = char((quint32(map.size()) >> (8 * index)) & 0xFF);
    }
    return head + map;
}

qint64 DocumentWorkerProtocol::headMapLength(QByteArrayView lengthBytes) {
    qint64 length = 0;
    for (qsizetype index = kHeadLengthBytes - 1; index >= 0; --index) {
        // Goes from the highest byte down, so 2C 01 00 00 becomes 1, then 1 * 256 + 0x2C = 300.
        // The quint8 cast keeps bytes from 0x80 up from being sign-extended.
        length = length << 8 | quint8(lengthBytes[index]);
    }
    return length;
}

std::optional<DocumentWorkerProtocol::RequestHead> DocumentWorkerProtocol::readRequestHead(
    QByteArrayView map) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(map.toByteArray(), &error);
    // Exactly three entries together with the three typed lookups below rule out a missing or an
    // extra key; a lookup that finds nothing gives an undefined value, which fails its type check.
    if (error.error != QCborError::NoError || !value.isMap() || value.toMap().size() != 3) {
        return std::nullopt;
    }
    const QCborMap head = value.toMap();
    const QCborValue fileName = head.value(HeadKey::fileName);
    const QCborValue mimeType = head.value(HeadKey::mimeType);
    const QCborValue size = head.value(HeadKey::size);
    if (!fileName.isString() || !mimeType.isString() || !size.isInteger() || size.toInteger() < 0) {
        return std::nullopt;
    }
    return RequestHead{
        .fileName = fileName.toString(), .mimeType = mimeType.toString(), .size = size.toInteger()};
}

QByteArray DocumentWorkerProtocol::encodeReply(const FileParseResult& result) {
    QCborMap reply{{ReplyKey::success, result.success},
                   {ReplyKey::content, result.content},
                   {ReplyKey::metadata, metadataMap(result.metadata)},
                   {ReplyKey::isBinary, result.isBinary}};
    if (result.error) {
        reply.insert(ReplyKey::error, *result.error);
    }
    return reply.toCborValue().toCbor();
}

std::optional<FileParseResult> DocumentWorkerProtocol::decodeReply(QByteArrayView bytes) {
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(bytes.toByteArray(), &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap()) {
        return std::nullopt;
    }
    const QCborMap reply = value.toMap();
    const QCborValue success = reply.value(ReplyKey::success);
    const QCborValue content = reply.value(ReplyKey::content);
    const QCborValue metadata = reply.value(ReplyKey::metadata);
    const QCborValue isBinary = reply.value(ReplyKey::isBinary);
    const QCborValue error = reply.value(ReplyKey::error);
    const bool failed = success.isFalse();
    // A success has four entries and a failure five, the fifth being the error text, so a success
    // that also carries an error is refused by its count.
    if (!success.isBool() || !content.isString() || !metadata.isMap() || !isBinary.isBool() ||
        reply.size() != (failed ? 5 : 4) || (failed && !error.isString()) ||
        content.toString().size() > FileParserLimits::kMaxReplyTextChars ||
        error.toString().size() > FileParserLimits::kMaxReplyTextChars) {
        return std::nullopt;
    }
    QVariantMap facts;
    const QCborMap metadataMap = metadata.toMap();
    for (auto fact = metadataMap.constBegin(); fact != metadataMap.constEnd(); ++fact) {
        if (!fact.key().isString() || !(fact.value().isString() || fact.value().isInteger())) {
            return std::nullopt;
        }
        // An integer comes back as qlonglong, whatever integer type the parser had put in.
        facts.insert(fact.key().toString(), fact.value().toVariant());
    }
    return FileParseResult{.success = success.isTrue(),
                           .error = failed ? std::optional<QString>(error.toString()) : std::nullopt,
                           .content = content.toString(),
                           .metadata = std::move(facts),
                           .isBinary = isBinary.isTrue()};
}
