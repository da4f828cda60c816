#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <any>
#include <cstddef>
#include <typeinfo>

class BoxReader;
class BoxWriter;

/// Writes and reads one record type inside the box encoding, under a type id unique in its store.
class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;

    /// The id written in front of each record of this type.
    virtual quint32 typeId() const = 0;
    /// The C++ type of the records this adapter writes.
    virtual const std::type_info& valueType() const = 0;
    /// Reads one record; throws BoxRangeError when the input ends early, BoxError (format) when it is wrong.
    virtual std::any read(BoxReader& reader) const = 0;
    /// Writes `record`, which holds a valueType().
    virtual void write(BoxWriter& writer, const std::any& record) const = 0;

    /// Adapters of the same class are equal.
    bool operator==(const TypeAdapter& other) const { return typeid(*this) == typeid(other); }
};

inline size_t qHash(const TypeAdapter& adapter, size_t seed = 0) {
    return ::qHash(adapter.typeId(), seed);
}
