/*
 * A header that shrinks and grows with a scroll area and shows an optional back icon, a picture
 * and a title. attachTo connects the scroll bar, scrolledTo turns each movement into a new extent,
 * and the resulting resize slides the content row. The picture arrives later through a coroutine.
 * Title, theme, size and picture changes all end in elideTitle, which fits the title to the room
 * left.
 */
#include "shared/widgets/zuno_header.h"

#include "shared/services/network_image_loader.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>

// The extent is read from m_options because the parameter has been moved from, so m_options must
// be declared before m_extent. applyTheme and loadPicture come last since they use the labels.
ZunoHeader::ZunoHeader(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)), m_extent(m_options.expandedHeight) {
    setObjectName(QStringLiteral("zunoHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_extent);
    m_content = new QWidget(this);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(16, 4, 16, 0);
    row->setSpacing(0);
    if (m_options.automaticallyImplyLeading) {
        ZunoSVGIcon::Options back;
        back.size = 18;
        back.glyph = ZunoGlyph::back;
        back.onTap = m_options.onBack;
        m_back = new ZunoSVGIcon(back, m_content);
        m_back->setObjectName(QStringLiteral("headerBack"));
        row->addWidget(m_back);
    }
    row->addStretch(1);
    m_picture = new QLabel(m_content);
    m_picture->setTextFormat(Qt::PlainText);
    m_picture->setObjectName(QStringLiteral("headerPicture"));
    m_picture->setFixedHeight(kPictureHeight);
    m_picture->hide();
    row->addWidget(m_picture);
    row->addSpacing(6);
    m_title = new QLabel(m_content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    row->addWidget(m_title, 0);
    row->addStretch(1);
    applyTheme();
    loadPicture();
}

bool ZunoHeader::hasPicture() const {
    // Asks about the label's own hidden flag. isVisible would also be false while the window is
    // not yet shown, and the title would then get too much room.
    return !m_picture->isHidden();
}

void ZunoHeader::setTitle(const QString& title) {
    m_options.title = title;
    elideTitle();
}

void ZunoHeader::attachTo(QAbstractScrollArea* area) {
    m_area = area;
    QScrollBar* bar = area->verticalScrollBar();
    // Starting from the bar's current value makes the first delta count only new scrolling.
    m_lastScroll = bar->value();
    connect(bar, &QScrollBar::valueChanged, this, &ZunoHeader::scrolledTo);
}

void ZunoHeader::scrolledTo(int position) {
    // With an expanded height of 60, scrolling from 0 to 25 leaves 35, and going back to 15 gives
    // 45. Far scrolls stop at 0 or 60.
    const int delta = position - m_lastScroll;
    m_lastScroll = position;
    // Floating: scrolling down hides as much as was scrolled, scrolling up shows as much again.
    setExtent(qBound(0, m_extent - delta, m_options.expandedHeight));
}

void ZunoHeader::setExtent(int extent) {
    // Skips a pointless relayout while the header is already fully hidden or fully open.
    if (extent == m_extent) {
        return;
    }
    m_extent = extent;
    setFixedHeight(m_extent);
}

void ZunoHeader::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The row keeps its full height and slides up out of view as the header collapses.
    const int full = m_options.expandedHeight;
    // At height 35 of 60 the row sits at y -25, and the header's own bounds clip its top.
    m_content->setGeometry(0, height() - full, width(), full);
    elideTitle();
}

void ZunoHeader::applyTheme() {
    const ZunoTextStyle style =
        ZunoContextExtension::textTheme(this).headlineSmall.withWeight(900).withSize(35);
    m_title->setFont(ZunoContextExtension::font(this, style));
    const QColor color =
        style.color.isValid() ? style.color : ZunoContextExtension::colorScheme(this).primary;
    // HexArgb keeps the colour's alpha, which the default name format drops.
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    if (m_back) {
        m_back->setColor(ZunoContextExtension::colorScheme(this).primary);
    }
    elideTitle();
    update();
}

void ZunoHeader::elideTitle() {
    // The 6-pixel spacing stays in the row even when the picture is hidden, so it is always
    // subtracted.
    const int pictureWidth = hasPicture() ? m_picture->width() + 6 : 6;
    const int backWidth = m_back ? m_back->width() : 0;
    // 32 is the row's two side margins. A width of 400 with a 40-pixel picture and an 18-pixel
    // icon leaves 304.
    const int available = qMax(0, width() - 32 - pictureWidth - backWidth);
    const QFontMetrics metrics(m_title->font());
    const QString shown = metrics.elidedText(m_options.title, Qt::ElideRight, available);
    m_title->setText(shown);
    m_title->setToolTip(shown == m_options.title ? QString() : plainToolTip(m_options.title));
}

void ZunoHeader::loadPicture() {
    if (m_options.imageUrl.isEmpty()) {
        return;
    }
    NetworkImageLoader& loader = m_options.loader ? *m_options.loader : NetworkImageLoader::shared();
    // The lambda captures nothing and takes parameters instead, because those are kept in the
    // coroutine's frame while captures would die with the temporary lambda. The QPointer turns
    // null if the header is destroyed during the load.
    [](QPointer<ZunoHeader> self, NetworkImageLoader& loader, QUrl address) -> QCoro::Task<void> {
        QCoro::Task<NetworkImage> loading = loader.load(std::move(address));
        const NetworkImage result = co_await loading;
        if (self && result.isOk()) {
            self->showPicture(result.bytes, result.image);
        }
    }(this, loader, QUrl(m_options.imageUrl));
}

void ZunoHeader::showPicture(const QByteArray& bytes, const QImage& image) {
    // The huge width makes height the limit: at a picture height of 40, 300 × 100 becomes 120 ×
    // 40.
    const QSize size = image.size().scaled(QSize(10'000, kPictureHeight), Qt::KeepAspectRatio);
    m_picture->setFixedSize(size);
    auto* buffer = new QBuffer(this);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    QImageReader probe(buffer);
    // Some formats report 0 when they cannot count their frames, so anything but exactly 1 counts
    // as animated.
    const bool animated = probe.supportsAnimation() && probe.imageCount() != 1;
    // The probe may have moved the read position, and the movie needs the data from its start.
    buffer->seek(0);
    if (animated) {
        m_movie = new QMovie(buffer, QByteArray(), this);
        m_movie->setScaledSize(size);
        m_picture->setMovie(m_movie);
        m_movie->start();
    } else {
        // Only a movie goes on reading from the buffer; a still picture uses the decoded image.
        delete buffer;
        m_picture->setPixmap(QPixmap::fromImage(
            image.scaled(size * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Show the label before eliding, since hasPicture decides how much width the title gives up.
    m_picture->show();
    elideTitle();
}

void ZunoHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZunoContextExtension::scaffoldBackgroundColor(this));
}
