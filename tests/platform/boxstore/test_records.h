/*
 * Supplies the record type, its adapter and the deep comparison that the value tests share. The
 * adapter stores a record as two ordinary values, so reading and writing recurse through the same
 * reader and writer. Comparison is mutually recursive too: sameValue hands records to Tagged's
 * operator==, which hands its list back to sameValue.
 */
#pragma once

#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_value.h"
#include "platform/boxstore/box_writer.h"
#include "platform/boxstore/typed_adapter.h"

#include <QString>

#include <cmath>
#include <cstring>

// A record of the tests' own, written as a label and a list of numbers.
struct Tagged {
    QString label;
    BoxValue::List numbers;

    bool operator==(const Tagged& other) const;
};

class TaggedAdapter final : public TypedAdapter<Tagged> {
public:
    static constexpr quint32 kTypeId = 7001;
    quint32 typeId() const override { return kTypeId; }

protected:
    // Must read in the order writeRecord writes, label first and then the list, because nothing in
    // the bytes names the fields.
    Tagged readRecord(BoxReader& reader) const override {
        Tagged tagged;
        tagged.label = reader.readValue().toText();
        tagged.numbers = reader.readValue().toList();
        return tagged;
    }
    void writeRecord(BoxWriter& writer, const Tagged& tagged) const override {
        writer.writeValue(BoxValue::fromText(tagged.label));
        writer.writeValue(BoxValue::fromList(tagged.numbers));
    }
};

/// Deep equality of two values; doubles by their bits, so NaN equals itself and -0.0 differs from 0.0.
inline bool sameValue(const BoxValue& a, const BoxValue& b) {
    // Comes first because the accessors below throw when asked for a type the value does not hold.
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case BoxValue::Type::null:
            return true;
        case BoxValue::Type::boolean:
            return a.toBool() == b.toBool();
        case BoxValue::Type::integer:
            return a.toInt() == b.toInt();
        case BoxValue::Type::real: {
            const double x = a.toDouble(), y = b.toDouble();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case BoxValue::Type::text:
            return a.toText() == b.toText();
        case BoxValue::Type::bytes:
            return a.toBytes() == b.toBytes();
        case BoxValue::Type::dateTime:
            return a.toDateTime() == b.toDateTime();
        case BoxValue::Type::list: {
            if (a.toList().size() != b.toList().size()) {
                return false;
            }
            for (qsizetype i = 0; i < a.toList().size(); ++i) {
                if (!sameValue(a.toList().at(i), b.toList().at(i))) {
                    return false;
                }
            }
            return true;
        }
        case BoxValue::Type::map: {
            // With equal keys, the lookup below cannot fall back to a default value for a key that
            // is absent from b.
            if (a.toMap().keys() != b.toMap().keys()) {
                return false;
            }
            for (auto it = a.toMap().begin(); it != a.toMap().end(); ++it) {
                if (!sameValue(it.value(), b.toMap().value(it.key()))) {
                    return false;
                }
            }
            return true;
        }
        case BoxValue::Type::record: {
            const Tagged* x = a.recordAs<Tagged>();
            const Tagged* y = b.recordAs<Tagged>();
            // Records of any class other than Tagged give null here and so compare unequal, even
            // to themselves.
            return x && y && *x == *y;
        }
    }
    return false;
}

// Defined after sameValue because it calls it. Wrapping the lists as values keeps the bitwise rule
// for doubles, which comparing the lists directly might not.
inline bool Tagged::operator==(const Tagged& other) const {
    return label == other.label && sameValue(BoxValue::fromList(numbers), BoxValue::fromList(other.numbers));
}
