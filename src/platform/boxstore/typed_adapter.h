#pragma once

#include "platform/boxstore/type_adapter.h"

/// A TypeAdapter for records of type `T`, written and read as `T`.
template <typename T>
class TypedAdapter : public TypeAdapter {
public:
    const std::type_info& valueType() const final { return typeid(T); }
    std::any read(BoxReader& reader) const final { return std::any(readRecord(reader)); }
    void write(BoxWriter& writer, const std::any& record) const final {
        writeRecord(writer, std::any_cast<const T&>(record));
    }

protected:
    virtual T readRecord(BoxReader& reader) const = 0;
    virtual void writeRecord(BoxWriter& writer, const T& record) const = 0;
};
