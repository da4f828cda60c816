/*
 * Indexes each adapter under its type id and its C++ record type. Both duplicate checks run before
 * either map changes, so a refused adapter leaves the registry as it was.
 */
#include "platform/boxstore/adapter_registry.h"

#include "platform/boxstore/box_error.h"

void AdapterRegistry::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    if (!adapter) {
        throw BoxError(BoxError::Kind::invalidArgument, QStringLiteral("no adapter given"));
    }
    const quint32 typeId = adapter->typeId();
    if (m_byId.contains(typeId)) {
        throw BoxError(BoxError::Kind::adapter,
                       QStringLiteral("there is already an adapter for type id %1").arg(typeId));
    }
    if (m_byType.contains(adapter->valueType())) {
        throw BoxError(BoxError::Kind::adapter,
                       QStringLiteral("type id %1: its record type already has an adapter").arg(typeId));
    }
    // This map holds a bare pointer, valid because the id map keeps the shared owner and no method
    // removes entries. It is filled first, as the move below empties `adapter`.
    m_byType.emplace(adapter->valueType(), adapter.get());
    m_byId.emplace(typeId, std::move(adapter));
}

bool AdapterRegistry::isRegistered(quint32 typeId) const {
    return m_byId.contains(typeId);
}

const TypeAdapter* AdapterRegistry::adapter(quint32 typeId) const {
    const auto it = m_byId.find(typeId);
    return it == m_byId.end() ? nullptr : it->second.get();
}

const TypeAdapter* AdapterRegistry::adapterFor(const std::type_info& type) const {
    const auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}
