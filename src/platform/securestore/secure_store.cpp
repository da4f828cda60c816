/*
 * Creates the one credential store on first call and shares it with each caller.
 */
#include "platform/securestore/secure_store.h"

#include "platform/securestore/secret_service_store.h"

SecureStore& SecureStore::platformDefault() {
    static SecretServiceStore store(QStringLiteral("quillox"));
    return store;
}
