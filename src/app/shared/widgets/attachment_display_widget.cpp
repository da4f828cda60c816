/*
 * Shows an attachment as one tile of fixed size and swaps that tile as the answer about how to
 * display it arrives. Each request first puts up a loading tile, then awaits the service in a
 * coroutine, and the result goes through showDecision or showUnavailable to showTile, which owns
 * the exchange. A request number shared by these steps lets only the newest request change the
 * tile. Taps lead on from the finished tile: images open in the viewer, documents go to the URL
 * launcher, and other files are only named in a message.
 */
#include "shared/widgets/attachment_display_widget.h"

#include "core/di/service_locator.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/services/attachment_display_service.h"
#include "l10n/app_localizations.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/kit_texts.h"
#include "shared/utils/url_utils.h"
#include "shared/widgets/attachment_thumbnail_widget.h"
#include "shared/widgets/attachment_tile_icon.h"
#include "shared/widgets/attachment_tile_style.h"
#include "shared/widgets/attachment_unavailable_widget.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/full_screen_image_viewer.h"
#include "shared/widgets/zuno_loading.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace {

// The rounded box of the document, other-file and loading tiles; a tap runs `onTap`.
class AttachmentFileTile : public ZunoWidget {
public:
    // An empty `onTap` makes a passive tile, as for loading: it gets no hand cursor and ignores
    // clicks.
    AttachmentFileTile(const QString& objectName, QSize size, std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(objectName);
        setFixedSize(size);
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        AttachmentTileStyle::paintBox(painter, rect(), this);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the tile, so dragging off it before letting go cancels the
        // tap.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

ElidedLabel* tileText(const QString& objectName, const QString& text, AttachmentTileStyle::TextStyle style,
                      QWidget* parent) {
    return AttachmentTileStyle::label(objectName, text, 1, std::move(style), parent);
}

// Whether the desktop may be asked to open `path`: a file that is not itself a program to run.
bool isOpenableDocumentFile(const QString& path) {
    const QFileInfo file(path);
    // A folder or a missing path fails isFile. Desktop entries are refused by suffix, in any
    // letter case, because they can start a program without being executable themselves; a plain
    // "report.pdf" passes.
    return file.isFile() && !file.isExecutable() &&
           file.suffix().compare(u"desktop", Qt::CaseInsensitive) != 0;
}

// The address a document's display source opens as: a local file, or an http or https address.
QUrl documentAddress(const QString& displayUrl) {
    const QUrl address(displayUrl);
    if (address.scheme() == u"http" || address.scheme() == u"https") {
        return address;
    }
    if (isOpenableDocumentFile(displayUrl)) {
        // A relative path is made absolute first, so the address does not depend on the working
        // directory of whoever opens it.
        return QUrl::fromLocalFile(QFileInfo(displayUrl).absoluteFilePath());
    }
    // An empty QUrl is invalid, which handleDocumentTap takes as "could not open".
    return {};
}

}  // namespace

AttachmentDisplayWidget::AttachmentDisplayWidget(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("attachmentDisplay"));
    setFixedSize(m_options.size);
    // A service given in the options comes first, then the registered one, then one made for this
    // widget alone. After this the pointer is set, and requestDecision relies on that.
    if (!m_options.service) {
        m_options.service = serviceLocator().isRegistered<AttachmentDisplayService>()
                                ? serviceLocator().get<AttachmentDisplayService>()
                                : std::make_shared<AttachmentDisplayService>();
    }
    requestDecision();
}

AttachmentDisplayWidget::~AttachmentDisplayWidget() = default;

// Starts over even when the attachment equals the current one; an answer still on its way for the
// earlier one is dropped when it comes.
void AttachmentDisplayWidget::setAttachment(const AttachmentModel& attachment) {
    m_options.attachment = attachment;
    requestDecision();
}

void AttachmentDisplayWidget::requestDecision() {
    // The newest number wins. If request 1 is still waiting when setAttachment starts request 2,
    // the coroutine of 1 resumes, finds 2 here and leaves without touching the tile.
    const int request = ++m_requestNumber;
    // The old decision belongs to the earlier request and must not be read while the new one is
    // pending.
    m_decision.reset();
    auto* loading = new AttachmentFileTile(QStringLiteral("attachmentLoadingTile"), m_options.size, {}, this);
    auto* column = new QVBoxLayout(loading);
    column->setSpacing(8);
    column->addStretch();
    auto* spinner = new ZunoLoading(10, loading);
    spinner->setObjectName(QStringLiteral("attachmentLoadingSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = tileText(QStringLiteral("attachmentLoadingText"), kitTexts(this).attachmentLoading(),
                          {12, 400, false, AttachmentTileStyle::onSurfaceVariantColor}, loading);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    // The loading tile goes up before the coroutine starts, because that runs at once and may
    // finish without suspending; shown afterwards, the tile would replace the result.
    showTile(Tile::loading, loading);

    // The lambda captures nothing, since the lambda object is gone after this statement while the
    // coroutine may still be waiting. Its parameters are copied into the coroutine instead: the
    // QPointer turns null if the widget is destroyed, and the shared pointer keeps the service
    // alive.
    [](QPointer<AttachmentDisplayWidget> self, std::shared_ptr<AttachmentDisplayService> service,
       AttachmentModel attachment, int request) -> QCoro::Task<void> {
        std::optional<AttachmentDisplayData> decision;
        std::exception_ptr failure;
        try {
            QCoro::Task<AttachmentDisplayData> preparing = service->prepareAttachmentForDisplay(attachment);
            AttachmentDisplayData prepared = co_await preparing;
            decision = std::move(prepared);
        } catch (...) {
            // The exception is kept rather than handled here, so that a failure passes the same
            // check for a stale request as a result does.
            failure = std::current_exception();
        }
        // `self` is tested first, as the number can only be read from a living widget.
        if (!self || self->m_requestNumber != request) {
            co_return;
        }
        if (failure) {
            self->showUnavailable(attachment, kitTexts(self).attachmentErrorLoading(exceptionText(failure)));
            co_return;
        }
        self->showDecision(*decision);
    }(this, m_options.service, m_options.attachment, request);
}

void AttachmentDisplayWidget::showDecision(const AttachmentDisplayData& decision) {
    m_decision = decision;
    const AttachmentModel& attachment = decision.attachment;
    switch (decision.state) {
        case AttachmentDisplayState::available:
            break;
        case AttachmentDisplayState::unavailable:
            showUnavailable(attachment, decision.reason.value_or(QString()));
            return;
        case AttachmentDisplayState::loading:
            // The loading tile from requestDecision is already up and stays until another request.
            return;
        case AttachmentDisplayState::error:
            // A missing and an empty reason both become the general error text, whereas the
            // unavailable state above passes an empty reason on as it is.
            showUnavailable(attachment, decision.reason && !decision.reason->isEmpty()
                                            ? *decision.reason
                                            : kitTexts(this).attachmentUnknownError());
            return;
    }
    // Without a display source the tile is still built; for a document, the tap then ends in the
    // error message.
    const QString source = decision.displayUrl.value_or(QString());
    if (attachment.type == AttachmentType::image) {
        AttachmentThumbnailWidget::Options square;
        square.attachment = attachment;
        square.displayUrl = source;
        square.size = m_options.size;
        square.fit = m_options.fit;
        square.loader = m_options.loader;
        // Attachment and source are captured by value, because the decision they come from is gone
        // once the coroutine ends and a tap comes later.
        square.onTap = [this, attachment, source] { handleImageTap(attachment, source); };
        showTile(Tile::image, new AttachmentThumbnailWidget(square, this));
        return;
    }
    // Everything that is neither image nor document shares this layout, with a smaller icon, its
    // own size for the second text line and no open icon at the end.
    const bool document = attachment.type == AttachmentType::document;
    auto* box = new AttachmentFileTile(
        document ? QStringLiteral("attachmentDocumentTile") : QStringLiteral("attachmentOtherTile"),
        m_options.size,
        document
            ? std::function<void()>([this, attachment, source] { handleDocumentTap(attachment, source); })
            : std::function<void()>([this, attachment] { handleOtherAttachmentTap(attachment); }),
        this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(document ? new AttachmentTileIcon(QStringLiteral("attachmentIcon"),
                                                     getDocumentIcon(attachment.mimeType), 32,
                                                     AttachmentTileStyle::primaryColor, box)
                            : new AttachmentTileIcon(QStringLiteral("attachmentIcon"), ZunoGlyph::attachment,
                                                     24, AttachmentTileStyle::onSurfaceVariantColor, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(tileText(QStringLiteral("attachmentName"), attachment.name,
                              {12, 500, false, AttachmentTileStyle::onSurfaceColor}, box));
    texts->addWidget(tileText(QStringLiteral("attachmentSize"), attachment.formattedSize(),
                              {document ? 11 : AttachmentTileStyle::kSmallTextSize, 400, false,
                               AttachmentTileStyle::onSurfaceVariantColor},
                              box));
    texts->addStretch();
    // The stretch gives the texts all the width the icons leave over.
    row->addLayout(texts, 1);
    if (document) {
        row->addWidget(new AttachmentTileIcon(QStringLiteral("attachmentOpenIcon"), ZunoGlyph::openInNew, 16,
                                              AttachmentTileStyle::onSurfaceVariantColor, box));
    }
    showTile(document ? Tile::document : Tile::other, box);
}

// Serves three cases: a decision of unavailable, a decision of error, and an exception from the
// service.
void AttachmentDisplayWidget::showUnavailable(const AttachmentModel& attachment, const QString& reason) {
    AttachmentUnavailableWidget::Options notice;
    notice.attachment = attachment;
    notice.size = m_options.size;
    notice.reason = reason;
    showTile(Tile::unavailable, new AttachmentUnavailableWidget(notice, this));
}

// Takes over `widget`, which must already be a child of this one, since it is placed in this
// widget's coordinates. There is no layout; filling the rectangle once is enough because the
// constructor fixed the size.
void AttachmentDisplayWidget::showTile(Tile tile, QWidget* widget) {
    if (m_tileWidget) {
        m_tileWidget->hide();
        // Deleted later rather than at once, as a tile may still be running its own tap handler;
        // hiding it first takes it off the screen right away.
        m_tileWidget->deleteLater();
    }
    m_tileWidget = widget;
    widget->setGeometry(rect());
    widget->show();
    const bool changed = tile != m_tile;
    m_tile = tile;
    // Emitted after the members are set, so a slot sees the new tile. Loading a second image
    // reports twice, image to loading and back to image, while a tile replaced by one of its own
    // kind reports nothing.
    if (changed) {
        Q_EMIT tileChanged(tile);
    }
}

void AttachmentDisplayWidget::handleImageTap(const AttachmentModel& attachment, const QString& displayUrl) {
    HapticUtils::lightFeedback();
    FullScreenImageViewer::open(this, attachment, displayUrl, m_options.loader);
}

void AttachmentDisplayWidget::handleDocumentTap(const AttachmentModel& attachment,
                                                const QString& displayUrl) {
    HapticUtils::lightFeedback();
    UrlLauncher& launcher = m_options.launcher ? *m_options.launcher : UrlLauncher::platformDefault();
    const QString opening = kitTexts(this).attachmentOpening(attachment.name);
    // Address and texts are worked out before the call and passed by value, so the coroutine never
    // touches the widget and may outlast it. The launcher is passed by reference and has to live
    // until the launch is over.
    [](QUrl address, UrlLauncher& launcher, QString opening, QString name) -> QCoro::Task<void> {
        bool opened = false;
        // An invalid address skips the launcher and takes the same path as a failed launch. Full
        // encoding turns a space in a file name into %20.
        if (address.isValid()) {
            QCoro::Task<bool> launching = UrlUtils::launchURL(address.toString(QUrl::FullyEncoded), launcher);
            opened = co_await launching;
        }
        // The opening message waits for the launcher's answer, so a failed launch shows only the
        // error.
        if (opened) {
            GlobalMessageService::show(MessageType::info, opening);
            co_return;
        }
        logDebug(QStringLiteral("No application opened the document ") + name);
        GlobalMessageService::show(MessageType::error, QStringLiteral("Could not open ") + name);
    }(documentAddress(displayUrl), launcher, opening, attachment.name);
}

void AttachmentDisplayWidget::handleOtherAttachmentTap(const AttachmentModel& attachment) {
    HapticUtils::lightFeedback();
    GlobalMessageService::show(MessageType::info, kitTexts(this).attachmentName(attachment.name));
}

ZunoGlyph AttachmentDisplayWidget::getDocumentIcon(const QString& mimeType) {
    static const std::pair<const char*, ZunoGlyph> kDocumentIconRules[] = {
        {"pdf", ZunoGlyph::pdfDocument},      {"word", ZunoGlyph::document},
        {"document", ZunoGlyph::document},    {"sheet", ZunoGlyph::tableChart},
        {"excel", ZunoGlyph::tableChart},     {"presentation", ZunoGlyph::slideShow},
        {"powerpoint", ZunoGlyph::slideShow}, {"text", ZunoGlyph::textSnippet},
    };
    // The first rule whose word occurs anywhere in the type wins, with letter case counting.
    // "application/vnd.ms-excel" passes the first four rules and matches "excel", giving the table
    // icon; "application/zip" matches none and gets the plain file icon.
    for (const auto& [word, glyph] : kDocumentIconRules) {
        if (mimeType.contains(QLatin1String(word))) {
            return glyph;
        }
    }
    return ZunoGlyph::file;
}
