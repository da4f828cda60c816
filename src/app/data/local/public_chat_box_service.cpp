/*
 * Registers the public chat adapter with a box store, guarded by a flag that lasts as long as the
 * process.
 */
#include "data/local/public_chat_box_service.h"

#include "data/local/public_chat_adapter.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"

namespace {

const QString kPublicChatLoggerName = QStringLiteral("PublicChatBoxService");

// One flag for all stores: after a success, a call with another store returns without registering
// anything there.
bool initialized = false;

}  // namespace

QCoro::Task<> PublicChatBoxService::initialize(BoxStore& store) {
    if (initialized) {
        co_return;
    }
    try {
        store.registerAdapter(std::make_shared<PublicChatAdapter>());
    } catch (...) {
        Logger::global().log(
            LogLevel::error,
            logLine(kPublicChatLoggerName, QStringLiteral("Failed to initialize PublicChatBoxService: %1")
                                               .arg(exceptionText(std::current_exception()))));
        throw;
    }
    // Set only after registration has succeeded, so a call that threw can be repeated.
    initialized = true;
    logInfo(QStringLiteral("PublicChatBoxService initialized"), kPublicChatLoggerName);
}
