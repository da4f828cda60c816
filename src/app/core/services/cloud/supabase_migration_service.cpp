/*
 * Constructs the service under its parent and records disposal in one flag that nothing here
 * resets.
 */
#include "core/services/cloud/supabase_migration_service.h"

SupabaseMigrationService::SupabaseMigrationService(QObject* parent) : QObject(parent) {}

void SupabaseMigrationService::dispose() {
    if (m_progressClosed) {
        return;
    }
    m_progressClosed = true;
}
