#pragma once

#include "shared/widgets/zuno_widget.h"

#include "data/models/logo_finder_search_response_model.h"

#include "core/di/service_locator.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class IsolateLogoService;
class ZunoLoading;

/// The 16 × 16 logo cell of a model id: the app's own mark of the provider when the local matcher finds
/// one (with a match badge when the match is not certain), else the logo the search service finds, a
/// placeholder when it finds none, or an error mark. When the model id changes while a lookup runs, the
/// cell shows only the answer to its latest one.
class LogoLoadingWidget : public ZunoWidget {
    Q_OBJECT

public:
    enum class Display { loading, error, local, remote, noLogo };

    static constexpr int kSize = 16;
    static constexpr qreal kRadius = 4;
    static constexpr double kBadgeTextSize = 8;
    static constexpr double kBadgePadding = 1;
    /// The most of a remote logo image that is read; only https addresses are loaded.
    static constexpr qint64 kMaxImageBytes = 512 * 1024;

    explicit LogoLoadingWidget(QString modelId, QWidget* parent = nullptr,
                               ServiceLocator& locator = serviceLocator());
    ~LogoLoadingWidget() override;

    const QString& modelId() const { return m_modelId; }
    /// Starts a new lookup at once when the cell has started; the earlier one's answer is then ignored.
    void setModelId(QString modelId);

    Display display() const;
    const QString& localAssetPath() const { return m_localPath; }
    double score() const { return m_score; }
    /// "95%" and the like; empty when no badge shows.
    QString badgeText() const;
    QColor badgeColor() const;
    /// Bold 8 in the theme's body face, scaled for the window like every text of the app, and smaller
    /// still when the badge would not fit the cell.
    QFont badgeFont() const;
    /// The badge's plate at the cell's bottom right: its text with a pixel either side.
    QRectF badgeRect() const;
    const std::optional<LogoFinderSearchResponseModel>& remoteResult() const { return m_remote; }
    /// Whether the remote image has loaded, or failed to (a plain http address fails without a request).
    bool remoteImageLoaded() const { return !m_remoteImage.isNull(); }
    bool remoteImageFailed() const { return m_remoteImageFailed; }

    QSize sizeHint() const override { return {kSize, kSize}; }

Q_SIGNALS:
    /// A lookup (and, for a remote logo, its image load) has ended and its result shows.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void applyTheme() override;

private:
    void startResolution();
    QCoro::Task<> resolve(quint64 generation);
    QCoro::Task<> loadRemoteImage(quint64 generation, QString address);
    void showState();

    ServiceLocator& m_locator;
    QString m_modelId;
    bool m_started = false;
    quint64 m_generation = 0;
    std::shared_ptr<IsolateLogoService> m_logoService;

    bool m_loading = true;
    bool m_error = false;
    QString m_localPath;
    std::optional<LogoFinderSearchResponseModel> m_remote;
    double m_score = 0.0;
    QImage m_remoteImage;
    bool m_remoteImageFailed = false;
    ZunoLoading* m_spinner = nullptr;
};
