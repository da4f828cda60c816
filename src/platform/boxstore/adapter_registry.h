#pragma once

#include "platform/boxstore/type_adapter.h"

#include <memory>
#include <typeindex>
#include <unordered_map>

/// The record adapters of one store, by type id and by record type.
class AdapterRegistry {
public:
    /// Throws BoxError (adapter) when the type id or the record type already has an adapter.
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    bool isRegistered(quint32 typeId) const;
    /// The adapter with `typeId`; null when there is none.
    const TypeAdapter* adapter(quint32 typeId) const;
    /// The adapter that writes records of `type`; null when there is none.
    const TypeAdapter* adapterFor(const std::type_info& type) const;

private:
    std::unordered_map<quint32, std::shared_ptr<const TypeAdapter>> m_byId;
    std::unordered_map<std::type_index, const TypeAdapter*> m_byType;
};
