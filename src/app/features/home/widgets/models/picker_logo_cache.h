#pragma once

#include "core/di/service_locator.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class HttpClient;
class IsolateLogoService;

/// The picker rows' logos, one lookup per provider for the cache's life: the app's own mark when the local
/// matcher finds the provider, else the first hit of the remote logo search, loaded once. Rows paint what
/// is known and repaint on logoChanged.
class PickerLogoCache : public QObject {
    Q_OBJECT

public:
    /// The most of a remote logo image that is read; only https addresses are loaded.
    static constexpr qint64 kMaxImageBytes = 512 * 1024;

    struct Logo {
        /// The local mark's asset path; the provider's initial mark while a remote lookup is pending or
        /// found nothing.
        QString assetPath;
        bool localMatch = false;
        /// The remote logo, once loaded.
        QImage remoteImage;
    };

    explicit PickerLogoCache(ServiceLocator& locator = serviceLocator(), QObject* parent = nullptr);
    ~PickerLogoCache() override;

    /// What is known of `provider`'s logo; the first ask starts its lookup.
    Logo logoFor(const QString& provider);
    /// How many remote searches were started, for tests that count lookups.
    int remoteSearchCount() const { return m_remoteSearches; }

Q_SIGNALS:
    /// `provider`'s remote logo has loaded.
    void logoChanged(const QString& provider);

private:
    QCoro::Task<> fetchRemote(QString provider);

    ServiceLocator& m_locator;
    QHash<QString, Logo> m_logos;
    HttpClient* m_imageClient = nullptr;
    int m_remoteSearches = 0;
};
