/*
 * Stores a new window mode before signalling it, so listeners reading value() see it.
 */
#include "core/models/app_mode.h"

void AppModeNotifier::setValue(AppMode mode) {
    if (mode == m_value) {
        return;
    }
    m_value = mode;
    Q_EMIT changed(mode);
}
