#include "platform/backend/backend_config.h"

bool BackendConfig::isConfigured() const {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty() &&
           !anonKey.isEmpty();
}
