/*
 * Loads one picture on construction and paints it cut to rounded corners over a bordered
 * background. load() starts a coroutine that stores the result and hands the outcome to
 * setState(), which switches the shimmer and the fallback glyph, repaints and emits the signal.
 * paintEvent() draws the picture only in the loaded state.
 */
#include "shared/widgets/zuno_image.h"

#include "shared/services/network_image_loader.h"
#include "shared/widgets/zuno_shimmer.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

ZunoImage::ZunoImage(Options options, QWidget* parent) : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("zunoImage"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_shimmer = new ZunoShimmer(this);
    ZunoSVGIcon::Options fallback;
    fallback.size = 16;
    fallback.glyph = ZunoGlyph::image;
    m_fallback = new ZunoSVGIcon(fallback, this);
    m_fallback->setObjectName(QStringLiteral("zunoImageFallback"));
    m_fallback->hide();
    applyTheme();
    // Comes last because a load that finishes without suspending calls setState() right here,
    // which needs both child widgets. A listener connected after construction would miss that
    // signal and has to read state() too.
    load();
}

QSize ZunoImage::sizeHint() const {
    return {24, 24};
}

void ZunoImage::load() {
    NetworkImageLoader& loader = m_options.loader ? *m_options.loader : NetworkImageLoader::shared();
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps parameters
    // in its own frame, whereas captures would die with this temporary lambda at the first
    // suspension.
    [](QPointer<ZunoImage> self, NetworkImageLoader& loader, QUrl address) -> QCoro::Task<void> {
        QCoro::Task<NetworkImage> loading = loader.load(std::move(address));
        const NetworkImage result = co_await loading;
        // The widget may have been deleted while the picture was loading; the QPointer is null
        // then and the result is dropped.
        if (!self) {
            co_return;
        }
        self->m_image = result.image;
        self->m_fromCache = result.fromCache;
        // The image and the cache flag are stored before this call, so listeners of stateChanged
        // already see them.
        self->setState(result.isOk() ? State::loaded : State::failed);
    }(this, loader, QUrl(m_options.imageUrl));
}

void ZunoImage::setState(State state) {
    m_state = state;
    m_shimmer->setVisible(state == State::loading);
    m_fallback->setVisible(state == State::failed);
    update();
    Q_EMIT stateChanged(state);
}

void ZunoImage::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    // A scheme without a surface tint leaves that colour invalid, and the primary colour is used
    // instead.
    m_fallback->setColor(scheme.surfaceTint.isValid() ? scheme.surfaceTint : scheme.primary);
    update();
}

void ZunoImage::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placeChildren();
}

void ZunoImage::placeChildren() {
    const double inset = m_options.borderWidth;
    // Rounded up so that the shimmer stays clear of the border: a width of 1.5 gives an inset of 2
    // on each side.
    m_shimmer->setGeometry(rect().adjusted(qCeil(inset), qCeil(inset), -qCeil(inset), -qCeil(inset)));
    m_fallback->move((width() - m_fallback->width()) / 2, (height() - m_fallback->height()) / 2);
}

void ZunoImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    // A pen is centred on its path, so moving the path in by half the width, 0.75 for 1.5, keeps
    // the whole stroke inside the widget.
    const double half = m_options.borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(m_options.borderWidth > 0 ? QPen(scheme.surfaceContainerHighest(), m_options.borderWidth)
                                             : QPen(Qt::NoPen));
    painter.setBrush(scheme.surface);
    painter.drawRoundedRect(box, m_options.radius, m_options.radius);
    if (m_state != State::loaded || m_image.isNull()) {
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_options.radius, m_options.radius);
    painter.setClipPath(clip);
    // Scaled to cover the box, centred, the overflow cut off.
    const QSizeF covered = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // A 200 × 100 picture in a 100 × 100 box keeps its size and starts at x = -50, losing 50 on
    // the left and on the right.
    const QRectF target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                        covered.height());
    painter.drawImage(target, m_image);
}
