/*
 * Covers the host window with a black page that shows a spinner, a picture or an error. open()
 * creates the page and then either decodes a local file at once or starts a download; both end in
 * show(Content, QImage), which switches the stacked views and signals a change of state. An event
 * filter on the window keeps the page at the window's size. The page may be closed during a
 * download, so the coroutine holds it by a QPointer.
 */
#include "shared/widgets/full_screen_image_viewer.h"

#include "data/services/attachment_link_service.h"
#include "l10n/app_localizations.h"
#include "shared/services/network_image_loader.h"
#include "shared/services/overlay_host.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/attachment_tile_icon.h"
#include "shared/widgets/attachment_tile_style.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zoomable_image_view.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include <QEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

// The window owns the returned page, and goBack() schedules its deletion, so a caller must not
// count on the pointer after the page has closed.
FullScreenImageViewer* FullScreenImageViewer::open(QWidget* context, const AttachmentModel& attachment,
                                                   const QString& displayUrl, NetworkImageLoader* loader) {
    QWidget* window = overlayHost(context);
    if (!window) {
        return nullptr;
    }
    auto* viewer = new FullScreenImageViewer(attachment, displayUrl, window);
    // show() repeats this prefix test to choose the error text, so both must change together.
    if (displayUrl.startsWith(u"http")) {
        viewer->loadFromNetwork(loader ? *loader : NetworkImageLoader::shared());
    } else {
        QImageReader reader(displayUrl);
        // Applies the orientation stored in the file; otherwise a photo taken with the camera
        // turned could appear on its side.
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        viewer->show(picture.isNull() ? Content::error : Content::image, picture);
    }
    return viewer;
}

FullScreenImageViewer::FullScreenImageViewer(const AttachmentModel& attachment, const QString& displayUrl,
                                             QWidget* window)
    : ZunoWidget(window), m_displayUrl(displayUrl) {
    setObjectName(QStringLiteral("fullScreenImageViewer"));
    // The page is black whatever the app's theme, so its bar and texts take the dark theme's colours.
    new ThemeScope(this, ZunoTheme::darkThemeData(window));
    // keyPressEvent() gets Escape only while the page has the focus, which setFocus() takes at the
    // end of the constructor.
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = AttachmentTileStyle::label(QStringLiteral("fullScreenImageTitle"), attachment.name, 1,
                                         {16, 500, false, AttachmentTileStyle::whiteColor});
    column->addWidget(new ZunoMobileAppBar(
        m_title, [this] { goBack(); }, {}, ZunoGlyph::back, this));

    auto* body = new QWidget(this);
    auto* stack = new QStackedLayout(body);
    // All three views keep the full area, and the layout doesn't pick a current one: show()
    // decides which of them is visible.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_view = new ZoomableImageView(body);
    stack->addWidget(m_view);

    // The box fills the stack so the spinner can be centred in it. show() reaches it as the
    // spinner's parent, so the spinner must stay its direct child.
    auto* spinnerBox = new QWidget(body);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    m_spinner = new ZunoLoading(std::nullopt, spinnerBox);
    m_spinner->setObjectName(QStringLiteral("fullScreenImageSpinner"));
    m_spinner->setColor(Qt::white);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);

    m_errorView = new QWidget(body);
    m_errorView->setObjectName(QStringLiteral("fullScreenImageError"));
    auto* errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->addStretch();
    errorLayout->addWidget(
        new AttachmentTileIcon(QStringLiteral("fullScreenImageErrorIcon"), ZunoGlyph::errorOutline, 48,
                               AttachmentTileStyle::whiteColor, m_errorView),
        0, Qt::AlignHCenter);
    m_errorText = AttachmentTileStyle::label(QStringLiteral("fullScreenImageErrorText"), QString(), 2,
                                             {14, 400, false, AttachmentTileStyle::whiteColor}, m_errorView);
    m_errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(m_errorText);
    errorLayout->addStretch();
    stack->addWidget(m_errorView);
    column->addWidget(body, 1);

    fitWindow();
    // The page is in no layout of the window, so it has to follow the window's resizes by itself.
    window->installEventFilter(this);
    raise();
    // Qualified because the private show(Content, QImage) hides the inherited name.
    QWidget::show();
    setFocus();
    show(Content::loading);
}

void FullScreenImageViewer::loadFromNetwork(NetworkImageLoader& loader) {
    // The lambda captures nothing and gets all it needs as parameters, since those live in the
    // coroutine while captures would go with the temporary lambda. `self` is tested after each
    // wait, as the page may have been deleted meanwhile. The loader is a plain reference and must
    // outlive the download.
    [](QPointer<FullScreenImageViewer> self, NetworkImageLoader& loader, QUrl address) -> QCoro::Task<void> {
        QUrl fetchable = co_await AttachmentLinkService::fetchableAddress(std::move(address));
        if (!self) {
            co_return;
        }
        QCoro::Task<NetworkImage> loading = loader.load(std::move(fetchable));
        const NetworkImage loaded = co_await loading;
        if (!self) {
            co_return;
        }
        self->show(loaded.isOk() ? Content::image : Content::error, loaded.image);
    }(this, loader, QUrl(m_displayUrl));
}

void FullScreenImageViewer::show(Content content, const QImage& image) {
    const bool changed = content != m_content;
    m_content = content;
    if (content == Content::image) {
        m_view->setImage(image);
    }
    m_view->setVisible(content == Content::image);
    m_spinner->parentWidget()->setVisible(content == Content::loading);
    m_errorView->setVisible(content == Content::error);
    if (content == Content::error) {
        const AppLocalizations& texts = kitTexts(this);
        m_errorText->setFullText(m_displayUrl.startsWith(u"http") ? texts.attachmentFailedToLoadImage()
                                                                  : texts.attachmentFailedToLoadImageFile());
    }
    // Signalled after the views have been switched, so a listener sees the new state. The
    // constructor's call emits nothing, because m_content already starts as loading.
    if (changed) {
        Q_EMIT contentChanged(content);
    }
}

// The page covers the window; the title leaves room for the back arrow on both sides, so it stays centred.
void FullScreenImageViewer::fitWindow() {
    setGeometry(parentWidget()->rect());
    // A page 400 wide leaves 400 - 144 = 256 for the title; below 144 the limit is held at 0
    // instead of going negative.
    m_title->setMaximumWidth(qMax(0, width() - 2 * 72));
}

void FullScreenImageViewer::goBack() {
    hide();
    // Not deleted at once, because the call may come from the page's own key handler or its back
    // arrow, which are still running.
    deleteLater();
}

bool FullScreenImageViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fitWindow();
    }
    return ZunoWidget::eventFilter(watched, event);
}

void FullScreenImageViewer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    ZunoWidget::keyPressEvent(event);
}

void FullScreenImageViewer::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}
