/*
 * Shows a small logo cell for a model id, resolving the logo in stages. The first show queues a
 * resolution, which tries the bundled assets synchronously, then asks the logo service, and
 * finally downloads the first logo found. Each stage records its outcome in member fields, from
 * which display() derives the one state that painting and the badge follow. Every resolution
 * carries a generation number; after each wait the coroutine compares it with the current one, so
 * an outdated result is dropped.
 */
#include "shared/widgets/logo_loading_widget.h"

#include "shared/widgets/provider_logo_mark.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"

#include "data/services/logo/isolate_logo_service.h"
#include "data/services/logo/logo_asset_table.h"
#include "data/services/logo/logo_fuzzy_matcher_service.h"
#include "data/services/logo/logo_log.h"

#include "core/helpers/exception_text.h"
#include "start/theme/zuno_context_extension.h"

#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// The part before the first slash: "acme/model-1" gives "acme". An id without a slash is returned
// whole.
QString providerOf(const QString& modelId) {
    const qsizetype slash = modelId.indexOf(u'/');
    return slash < 0 ? modelId : modelId.left(slash);
}

// The pointer clears itself when the client is deleted. It sits in a function because the exit
// routine is a plain function pointer and cannot capture it.
QPointer<HttpClient>& imageClientSlot() {
    static QPointer<HttpClient> client;
    return client;
}

// One client for every cell's logo images, ended as the application ends. Not a child of the
// application object: those go after the end-of-application routines, so a load still on its way then
// would never wake its caller.
HttpClient& imageClient() {
    QPointer<HttpClient>& client = imageClientSlot();
    if (!client) {
        HttpClientOptions options;
        options.timeouts.total = std::chrono::seconds(15);
        options.maxRedirects = 3;
        client = new HttpClient(std::move(options));
        qAddPostRoutine([] { delete imageClientSlot().data(); });
    }
    return *client;
}

}  // namespace

LogoLoadingWidget::LogoLoadingWidget(QString modelId, QWidget* parent, ServiceLocator& locator)
    : ZunoWidget(parent), m_locator(locator), m_modelId(std::move(modelId)) {
    setObjectName(QStringLiteral("logoLoadingWidget"));
    setFixedSize(kSize, kSize);
    m_spinner = new ZunoLoading(7.0, this);
    m_spinner->setObjectName(QStringLiteral("logoSpinner"));
    m_spinner->setGeometry(1, 1, 14, 14);
    showState();
}

LogoLoadingWidget::~LogoLoadingWidget() = default;

// Before the first show only the id is stored, and the queued start picks it up. Later changes
// begin a new resolution that supersedes any still waiting.
void LogoLoadingWidget::setModelId(QString modelId) {
    if (modelId == m_modelId) {
        return;
    }
    m_modelId = std::move(modelId);
    if (m_started) {
        startResolution();
    }
}

void LogoLoadingWidget::showEvent(QShowEvent* event) {
    ZunoWidget::showEvent(event);
    if (m_started) {
        return;
    }
    // Set before the timer runs, so a second show event in between does not queue another start.
    m_started = true;
    // After the first frame, so a long list shows at once and resolves cell by cell.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            startResolution();
        }
    });
}

void LogoLoadingWidget::applyTheme() {
    m_spinner->setColor(ZunoContextExtension::colorScheme(this).primary);
    update();
}

// Raising the generation is what cancels earlier work: a coroutine still waiting finds its number
// outdated when it resumes and leaves the fields alone.
void LogoLoadingWidget::startResolution() {
    resolve(++m_generation);
}

// The order of the checks matters: loading hides whatever else is set, and a bundled logo wins
// over remote ones.
LogoLoadingWidget::Display LogoLoadingWidget::display() const {
    if (m_loading) {
        return Display::loading;
    }
    if (m_error) {
        return Display::error;
    }
    if (!m_localPath.isEmpty()) {
        return Display::local;
    }
    if (m_remote && !m_remote->logos.isEmpty()) {
        return Display::remote;
    }
    return Display::noLogo;
}

// The percentage is cut, not rounded: 0.876 gives "87%". An exact match, 1.0, has no badge.
QString LogoLoadingWidget::badgeText() const {
    if (display() != Display::local || m_score <= 0.0 || m_score >= 1.0) {
        return {};
    }
    return QString::number(int(m_score * 100)) + QLatin1Char('%');
}

// The bounds belong to the better colour: 0.7 is green, 0.5 is orange, and anything lower is red.
QColor LogoLoadingWidget::badgeColor() const {
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);
    const ColorsExtension colors = extra ? *extra : ColorsExtension::standard();
    QColor color = m_score >= 0.7 ? colors.darkGreen : m_score >= 0.5 ? colors.orange : colors.red;
    color.setAlphaF(0.8f);
    return color;
}

QFont LogoLoadingWidget::badgeFont() const {
    QFont font = ZunoContextExtension::font(
        this,
        ZunoContextExtension::textTheme(this).bodySmall.withSize(kBadgeTextSize).withWeight(QFont::Bold));
    // Three bold characters of the theme's face can be wider than the cell; the plate then takes a
    // smaller size rather than reaching past the cell, where it would be cut.
    const QString text = badgeText();
    // The check against 1 ends the loop even when the text cannot fit at any size.
    while (font.pixelSize() > 1 && QFontMetricsF(font).horizontalAdvance(text) + 2 * kBadgePadding > kSize) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

// Anchored to the cell's bottom right corner, growing left and up with the text.
QRectF LogoLoadingWidget::badgeRect() const {
    const QFontMetricsF metrics(badgeFont());
    const QSizeF size(metrics.horizontalAdvance(badgeText()) + 2 * kBadgePadding, metrics.height());
    return {kSize - size.width(), kSize - size.height(), size.width(), size.height()};
}

void LogoLoadingWidget::showState() {
    m_spinner->setVisible(m_loading);
    update();
}

QCoro::Task<> LogoLoadingWidget::resolve(quint64 generation) {
    // The widget may be destroyed while the coroutine is suspended, so this is checked before any
    // member is touched after the wait. The id is copied because setModelId can replace it
    // meanwhile.
    QPointer<LogoLoadingWidget> self(this);
    const QString modelId = m_modelId;
    m_loading = true;
    m_error = false;
    m_localPath.clear();
    m_remote.reset();
    m_remoteImage = {};
    m_remoteImageFailed = false;
    m_score = 0.0;
    showState();

    try {
        const LogoMatchResult match =
            LogoFuzzyMatcherService::findBestMatch(providerOf(modelId), LogoAssetTable::shared());
        m_score = match.score;
        if (match.score >= LogoFuzzyMatcherService::kMinimumScore) {
            m_localPath = match.assetPath;
            m_loading = false;
            LogoLog::debug(QStringLiteral("Logo found in assets for ") + modelId);
            showState();
            Q_EMIT settled();
            co_return;
        }
    } catch (...) {
        // A failed local match is only logged, and the remote search below still runs.
        LogoLog::debug(QStringLiteral("Local logo match failed for %1: %2")
                           .arg(modelId, exceptionText(std::current_exception())));
    }

    if (modelId.isEmpty()) {
        m_loading = false;
        m_error = true;
        showState();
        Q_EMIT settled();
        co_return;
    }

    std::optional<LogoFinderSearchResponseModel> result;
    try {
        // Fetched on the first remote search, so a cell settled from the assets never asks the
        // locator for it.
        if (!m_logoService) {
            m_logoService = m_locator.get<IsolateLogoService>();
        }
        // The local copy keeps the service alive during the wait even if the widget, and its own
        // reference, go away.
        const std::shared_ptr<IsolateLogoService> service = m_logoService;
        // A named value: GCC 12 destroys a temporary of a co_await expression twice.
        const QString provider = providerOf(modelId);
        LogoFinderSearchResponseModel found = co_await service->searchLogos(provider);
        result = std::move(found);
    } catch (...) {
        LogoLog::debug(QStringLiteral("Logo search failed for %1: %2")
                           .arg(modelId, exceptionText(std::current_exception())));
    }
    // The pointer is tested first, since reading m_generation needs a living widget. A superseded
    // run ends without emitting settled; the newer run reports instead.
    if (!self || generation != m_generation) {
        co_return;
    }
    m_loading = false;
    // Only a search that threw counts as an error; one that found nothing shows as noLogo.
    m_error = !result.has_value();
    m_remote = std::move(result);
    showState();
    if (display() == Display::remote) {
        // Here settled is left to the image load, which emits it once the picture has arrived or
        // failed.
        loadRemoteImage(generation, m_remote->logos.first().logoUrl);
    } else {
        Q_EMIT settled();
    }
}

// The address is taken by value, because a new resolution can reset m_remote while the download is
// under way.
QCoro::Task<> LogoLoadingWidget::loadRemoteImage(quint64 generation, QString address) {
    QPointer<LogoLoadingWidget> self(this);
    const QUrl url(address);
    QImage image;
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
        HttpRequest request = HttpRequest::get(url.toString());
        request.maxBodyBytes = kMaxImageBytes;
        HttpResponse response = co_await imageClient().send(std::move(request));
        if (response.isOk()) {
            image = QImage::fromData(response.body);
        }
    } else {
        LogoLog::debug(QStringLiteral("Not loading a logo image from a non-https address"));
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    m_remoteImage = image;
    // A refused address, a failed response and undecodable bytes all leave the image null. The
    // flag tells these apart from a download still running.
    m_remoteImageFailed = image.isNull();
    update();
    Q_EMIT settled();
}

void LogoLoadingWidget::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, kSize - 1, kSize - 1);
    QPainterPath frame;
    frame.addRoundedRect(box, kRadius, kRadius);
    const QColor surfaceTint = scheme.surfaceTint.isValid() ? scheme.surfaceTint : scheme.primary;

    const Display shown = display();
    if (shown == Display::remote && !m_remoteImage.isNull()) {
        painter.setClipPath(frame);
        // Scaled to cover the box: a 200 by 100 image becomes twice as wide as the box, and the
        // clip cuts half a box width off each side.
        const QSizeF scaled = QSizeF(m_remoteImage.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, m_remoteImage);
        // The clip is lifted first, or it would cut away the outer half of the outline.
        painter.setClipping(false);
        painter.setPen(QPen(scheme.surfaceContainerHighest(), 1));
        painter.drawPath(frame);
        return;
    }

    painter.fillPath(frame, scheme.surface);
    painter.setPen(QPen(scheme.surfaceContainerHighest(), 1));
    painter.drawPath(frame);

    switch (shown) {
        case Display::loading:
            // The spinner is a child widget and draws itself over the empty frame.
            break;
        case Display::error:
            ZunoGlyphs::paint(painter, ZunoGlyph::error, QRectF(0, 0, kSize, kSize), scheme.error);
            break;
        case Display::local: {
            ProviderLogoMark::paint(painter, m_localPath, box, kRadius);
            const QString badge = badgeText();
            if (!badge.isEmpty()) {
                const QRectF plate = badgeRect();
                QPainterPath platePath;
                platePath.addRoundedRect(plate, kRadius, kRadius);
                painter.fillPath(platePath, badgeColor());
                painter.setFont(badgeFont());
                painter.setPen(Qt::white);
                painter.drawText(plate, Qt::AlignCenter, badge);
            }
            break;
        }
        case Display::remote:
            // Until the download ends, the cell shows just its frame.
            if (m_remoteImageFailed) {
                ZunoGlyphs::paint(painter, ZunoGlyph::image, QRectF(0, 0, kSize, kSize), surfaceTint);
            }
            break;
        case Display::noLogo:
            ZunoGlyphs::paint(painter, ZunoGlyph::search, QRectF(0, 0, kSize, kSize), surfaceTint);
            break;
    }
}
