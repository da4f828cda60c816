/*
 * Turns a provider into its qualified name; every value but google ends at the unknown text.
 */
#include "data/models/local/auth_provider.h"

QString toString(AuthProvider provider) {
    switch (provider) {
        case AuthProvider::google:
            return QStringLiteral("AuthProvider.google");
        case AuthProvider::unknown:
            break;
    }
    return QStringLiteral("AuthProvider.unknown");
}
