#pragma once

#include "platform/boxstore/box_store.h"

#include <QCoroTask>

/// Makes PublicChat records storable in the boxes.
class PublicChatBoxService {
public:
    /// Registers PublicChatAdapter (type id 4) in `store` once per process; calls after the first success
    /// do nothing. Throws BoxError (adapter), after logging it, when type id 4 is taken by another adapter.
    static QCoro::Task<> initialize(BoxStore& store = BoxStore::global());
};
