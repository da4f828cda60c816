#include "core/services/showcase_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"

ShowcaseService::ShowcaseService(BoxStore* store) : m_store(store ? store : &BoxStore::global()) {}

QCoro::Task<> ShowcaseService::init() {
    try {
        m_box = m_store->openBox(QString::fromLatin1(kBoxName));
        logDebug(QStringLiteral("ShowcaseService initialized"));
    } catch (...) {
        m_box.reset();
        logError(QStringLiteral("Failed to initialize ShowcaseService: %1")
                     .arg(exceptionText(std::current_exception())));
    }
    co_return;
}

bool ShowcaseService::hasCompletedAIInputShowcase() const {
    if (!m_box) {
        return false;
    }
    try {
        const BoxValue value = m_box->get(QString::fromLatin1(kCompletedKey));
        return value.type() == BoxValue::Type::boolean && value.toBool();
    } catch (...) {
        logError(QStringLiteral("Error reading AI input showcase state: %1")
                     .arg(exceptionText(std::current_exception())));
        return false;
    }
}

QCoro::Task<> ShowcaseService::markAIInputShowcaseCompleted() {
    try {
        if (m_box) {
            m_box->put(QString::fromLatin1(kCompletedKey), BoxValue::fromBool(true));
        }
        logDebug(QStringLiteral("AI input showcase marked as completed"));
    } catch (...) {
        logError(QStringLiteral("Failed to mark AI input showcase as completed: %1")
                     .arg(exceptionText(std::current_exception())));
    }
    co_return;
}
