/*
 * Decides whether a list of links counts as online: one suitable link is enough, and an empty list
 * is offline.
 */
#include "platform/connectivity/connectivity_source.h"

bool ConnectivitySource::isOnline(const QList<ConnectionKind>& kinds) {
    for (const ConnectionKind kind : kinds) {
        if (kind == ConnectionKind::mobile || kind == ConnectionKind::wifi ||
            kind == ConnectionKind::ethernet) {
            return true;
        }
    }
    return false;
}
