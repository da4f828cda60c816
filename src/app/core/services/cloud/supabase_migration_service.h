#pragma once

#include "core/services/cloud/migration_progress.h"

#include <QObject>

/// Would move the local chat history into the cloud and report its progress; only its construction and
/// disposal exist. UI thread only.
class SupabaseMigrationService final : public QObject {
    Q_OBJECT

public:
    explicit SupabaseMigrationService(QObject* parent = nullptr);

    /// Stops publishing progress; a second call does nothing.
    void dispose();
    bool isDisposed() const { return m_progressClosed; }

Q_SIGNALS:
    void progress(const MigrationProgress& step);

private:
    bool m_progressClosed = false;
};
