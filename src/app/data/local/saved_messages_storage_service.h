#pragma once

#include "data/local/stored_value.h"
#include "data/models/saved_message.h"

#include "core/di/service_locator.h"
#include "core/helpers/uuid_generator.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QList>

#include <optional>

/// The saved snippets, newest first, as JSON text in the common box. Reads never fail; writes log their
/// failures and throw them.
class SavedMessagesStorageService {
public:
    explicit SavedMessagesStorageService(ServiceLocator& locator = serviceLocator(),
                                         const Clock& clock = Clock::system());

    /// The stored snippets, newest first; none when nothing is stored or it cannot be read.
    QList<SavedMessage> getAll() const;
    /// Stores a new snippet of `content` in front of the others and returns it.
    QCoro::Task<SavedMessage> save(QString content, std::optional<QString> sourceMessageId = std::nullopt);
    /// Removes the snippet with `id`; the list is written back also when none has it.
    QCoro::Task<> remove(QString id);

    /// The box key: the environment's name followed by "_saved_messages".
    static QString savedKey();

private:
    StoredValue<QList<SavedMessage>> readAll() const;
    void store(const StoredValue<QList<SavedMessage>>& previous, const QList<SavedMessage>& messages);

    ServiceLocator& m_locator;
    const Clock& m_clock;
    UuidGenerator m_uuids;
};
