#include "engine/standard_message_codec.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

enum Tag : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInteger = 3,
    kDouble = 4,
    kString = 5,
    kBytes = 6,
    kList = 7,
    kMap = 8,
};

// Deep enough for any real value, shallow enough that a hostile message cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// Where the encoder stands inside the value, kept on the stack and only spelled out for an error.
struct PathStep {
    const PathStep* parent = nullptr;
    qsizetype index = 0;
    const QString* key = nullptr;
};

QString pathText(const PathStep* step) {
    if (!step) {
        return QStringLiteral("value");
    }
    const QString parent = pathText(step->parent);
    return step->key ? QStringLiteral("%1[\"%2\"]").arg(parent, *step->key)
                     : QStringLiteral("%1[%2]").arg(parent).arg(step->index);
}

[[noreturn]] void refuse(const QString& why) {
    throw std::invalid_argument(QStringLiteral("StandardMessageCodec: %1").arg(why).toStdString());
}

class Writer {
public:
    QByteArray take() { return std::move(m_out); }

    void value(const QVariant& value, const PathStep* at) {
        switch (value.metaType().id()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                tag(kNull);
                return;
            case QMetaType::Bool:
                tag(value.toBool() ? kTrue : kFalse);
                return;
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::Short:
            case QMetaType::Int:
            case QMetaType::Long:
            case QMetaType::LongLong:
                integer(value.toLongLong());
                return;
            case QMetaType::UChar:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::ULong:
            case QMetaType::ULongLong: {
                const qulonglong unsignedValue = value.toULongLong();
                if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max())) {
                    refuse(QStringLiteral("cannot encode %1 at %2: it does not fit in 64 signed bits")
                               .arg(unsignedValue)
                               .arg(pathText(at)));
                }
                integer(qint64(unsignedValue));
                return;
            }
            case QMetaType::Float:
            case QMetaType::Double: {
                tag(kDouble);
                const double number = value.toDouble();
                quint64 bits = 0;
                std::memcpy(&bits, &number, sizeof bits);
                fixed(bits);
                return;
            }
            case QMetaType::QString:
                tag(kString);
                blob(value.toString().toUtf8());
                return;
            case QMetaType::QByteArray:
                tag(kBytes);
                blob(value.toByteArray());
                return;
            case QMetaType::QVariantList:
                list(value.toList(), at);
                return;
            case QMetaType::QStringList:
                list(value.toStringList(), at);
                return;
            case QMetaType::QVariantMap:
                map(value.toMap(), at);
                return;
            case QMetaType::QVariantHash:
                map(value.toHash(), at);
                return;
            default:
                refuse(QStringLiteral("cannot encode a value of type %1 at %2")
                           .arg(QString::fromLatin1(value.metaType().name()), pathText(at)));
        }
    }

private:
    void tag(Tag tag) { m_out.append(char(tag)); }

    void integer(qint64 number) {
        tag(kInteger);
        fixed(quint64(number));
    }

    void fixed(quint64 number) {
        const quint64 little = qToLittleEndian(number);
        m_out.append(reinterpret_cast<const char*>(&little), sizeof little);
    }

    void size(qsizetype count) {
        if (count > qsizetype(std::numeric_limits<quint32>::max())) {
            refuse(QStringLiteral("cannot encode %1 elements in one value").arg(count));
        }
        const quint32 little = qToLittleEndian(quint32(count));
        m_out.append(reinterpret_cast<const char*>(&little), sizeof little);
    }

    void blob(const QByteArray& bytes) {
        size(bytes.size());
        m_out.append(bytes);
    }

    template <typename List>
    void list(const List& items, const PathStep* at) {
        tag(kList);
        size(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const PathStep step{at, i, nullptr};
            value(items[i], &step);
        }
    }

    template <typename Map>
    void map(const Map& entries, const PathStep* at) {
        tag(kMap);
        size(entries.size());
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            blob(it.key().toUtf8());
            const PathStep step{at, 0, &it.key()};
            value(it.value(), &step);
        }
    }

    QByteArray m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& message) : m_data(message) {}

    QVariant message() {
        QVariant result = value(0);
        if (m_pos != m_data.size()) {
            refuse(QStringLiteral("%1 stray bytes after the value").arg(m_data.size() - m_pos));
        }
        return result;
    }

private:
    QVariant value(int depth) {
        if (depth > kMaxDepth) {
            refuse(QStringLiteral("values nested deeper than %1 levels").arg(kMaxDepth));
        }
        const qsizetype at = m_pos;
        switch (byte()) {
            case kNull:
                return {};
            case kTrue:
                return true;
            case kFalse:
                return false;
            case kInteger: {
                const auto number = qint64(fixed());
                if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
                    return int(number);
                }
                return qlonglong(number);
            }
            case kDouble: {
                const quint64 bits = fixed();
                double number = 0;
                std::memcpy(&number, &bits, sizeof number);
                return number;
            }
            case kString:
                return text();
            case kBytes:
                return blob();
            case kList: {
                // Every element takes at least its type byte, which bounds a lying count.
                const qsizetype count = size(1);
                QVariantList items;
                items.reserve(count);
                for (qsizetype i = 0; i < count; ++i) {
                    items.append(value(depth + 1));
                }
                return items;
            }
            case kMap: {
                const qsizetype count = size(sizeof(quint32) + 1);
                QVariantMap entries;
                for (qsizetype i = 0; i < count; ++i) {
                    QString key = text();
                    entries.insert(key, value(depth + 1));
                }
                return entries;
            }
            default:
                refuse(QStringLiteral("unknown type byte %1 at offset %2").arg(quint8(m_data[at])).arg(at));
        }
    }

    void need(qsizetype count) const {
        if (count > m_data.size() - m_pos) {
            refuse(QStringLiteral("message truncated at offset %1").arg(m_pos));
        }
    }

    quint8 byte() {
        need(1);
        return quint8(m_data[m_pos++]);
    }

    quint64 fixed() {
        need(sizeof(quint64));
        const quint64 number = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
        m_pos += sizeof(quint64);
        return number;
    }

    // A count of items that each take at least `minimumItemSize` bytes of what is left.
    qsizetype size(qsizetype minimumItemSize) {
        need(sizeof(quint32));
        const qsizetype count = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += sizeof(quint32);
        if (count > (m_data.size() - m_pos) / minimumItemSize) {
            refuse(
                QStringLiteral("message truncated: %1 items announced at offset %2").arg(count).arg(m_pos));
        }
        return count;
    }

    QByteArray blob() {
        const qsizetype count = size(1);
        QByteArray bytes = m_data.mid(m_pos, count);
        m_pos += count;
        return bytes;
    }

    QString text() {
        const qsizetype count = size(1);
        QString decoded = QString::fromUtf8(m_data.constData() + m_pos, count);
        m_pos += count;
        return decoded;
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

}  // namespace

QByteArray StandardMessageCodec::encode(const QVariant& value) {
    Writer writer;
    writer.value(value, nullptr);
    return writer.take();
}

QVariant StandardMessageCodec::decode(const QByteArray& message) {
    return Reader(message).message();
}
