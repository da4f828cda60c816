#pragma once

#include "core/di/service_locator.h"

#include "platform/boxstore/box_store.h"
#include "platform/securestore/secure_store.h"

#include <QStandardPaths>
#include <QString>

#include <functional>

/// Where BoxStorageService keeps and finds things: the process-wide store, keyring and container, and the
/// user's application-support folder, unless a caller hands it others.
struct BoxStorageContext {
    static QString defaultApplicationSupportPath() {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

    BoxStore* store = &BoxStore::global();
    SecureStore* secureStore = &SecureStore::platformDefault();
    ServiceLocator* locator = &serviceLocator();
    /// The folder of the boxes; the empty text when there is none.
    std::function<QString()> applicationSupportPath = &BoxStorageContext::defaultApplicationSupportPath;
};
