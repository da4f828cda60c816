#include "host/dictation/voice_overlay_view.h"

#include "host/dictation/voice_overlay_view_model.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kGlowBase = 250;
constexpr qreal kGlowPerLevel = 33;
// The glow follows the level once it would move by this much: the noise of a quiet room, which moves it
// by some 20 px back and forth, would otherwise repaint the glow's whole band many times a second.
constexpr qreal kGlowStill = 10;
constexpr int kBubbleFadeMs = 200;

constexpr qreal kPillPaddingX = 20;
constexpr qreal kPillPaddingY = 12;
constexpr qreal kPillSpacing = 8;
constexpr qreal kSunSize = 20;
constexpr qreal kKeyCapPaddingX = 7;
constexpr qreal kKeyCapPaddingY = 3;
constexpr qreal kKeyCapRadius = 5;
constexpr qreal kBubblePaddingX = 24;
constexpr qreal kBubblePaddingY = 16;
constexpr qreal kBubbleRadius = 16;
constexpr qreal kSelectionLine = 2;
// The pill's shadow reaches 8 px to each side of it and 12 below it.
constexpr qreal kPillShadowReach = 8;
constexpr qreal kPillShadowDrop = 4;

const QColor kPillColor = QColor::fromRgbF(1.0f, 0.3f, 0.3f);
const QColor kStripGround(18, 18, 22);

QColor blackAt(qreal opacity) {
    return QColor(0, 0, 0, int(std::lround(opacity * 255)));
}

QColor whiteAt(qreal opacity) {
    return QColor(255, 255, 255, int(std::lround(opacity * 255)));
}

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Lays `text` out in lines no wider than `width`, breaking between words and, for a word longer than a
// line, inside it; each line is centred on `width`. Returns the width of the longest line.
qreal layOutCentred(QTextLayout& layout, qreal width) {
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

QRectF normalisedRect(const QPointF& from, const QPointF& to) {
    return QRectF(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
                  std::abs(to.y() - from.y()));
}

}  // namespace

VoiceOverlayView::VoiceOverlayView(VoiceOverlayViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      m_viewModel(viewModel),
      m_bubbleFont(systemFont(24, QFont::Medium)),
      m_promptFont(systemFont(15, QFont::Medium)),
      m_keyCapFont(systemFont(12, QFont::Bold)),
      m_pillTextSizes(measurePillTexts()),
      m_glowHeight(glowHeight(viewModel.audioLevel())),
      m_glowFrom(m_glowHeight),
      m_glowTo(m_glowHeight) {
    setObjectName(QStringLiteral("voiceOverlayView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, &VoiceOverlayView::nextFrame);
    m_bubbleFade.setDuration(kBubbleFadeMs);
    connect(&m_bubbleFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_bubbleOpacity = value.toReal();
        update();
    });

    connect(&viewModel, &VoiceOverlayViewModel::audioLevelChanged, this, &VoiceOverlayView::followLevel);
    connect(&viewModel, &VoiceOverlayViewModel::transcribedTextChanged, this, &VoiceOverlayView::followText);
    followText();
}

qreal VoiceOverlayView::glowHeight(double audioLevel) {
    return kGlowBase + kGlowPerLevel * audioLevel;
}

void VoiceOverlayView::setOpaqueGround(bool opaque) {
    m_opaqueGround = opaque;
    update();
}

int VoiceOverlayView::neededHeight() const {
    const QRectF bubble = bubbleFrame(m_viewModel.transcribedText());
    const qreal textTop = height() - (bubble.isEmpty() ? pillLayout().pill.top() : bubble.top());
    return int(std::ceil(textTop + kBubbleGap));
}

qreal VoiceOverlayView::drawnGlowHeight() const {
    // A strip that grew with the glow would lay a band of its ground over the window behind it.
    return m_opaqueGround ? std::min<qreal>(m_glowHeight, height()) : m_glowHeight;
}

VoiceOverlayView::PillTextSizes VoiceOverlayView::measurePillTexts() const {
    const QFontMetricsF prompt(m_promptFont);
    const QFontMetricsF keyCap(m_keyCapFont);
    return {QSizeF(prompt.horizontalAdvance(tr("Speak to Quillox, then press")), prompt.height()),
            QSizeF(keyCap.horizontalAdvance(tr("ENTER")) + 2 * kKeyCapPaddingX,
                   keyCap.height() + 2 * kKeyCapPaddingY),
            QSizeF(prompt.horizontalAdvance(tr("to stop.")), prompt.height())};
}

VoiceOverlayView::PillLayout VoiceOverlayView::pillLayout() const {
    const auto& [leadingSize, keySize, trailingSize] = m_pillTextSizes;
    const qreal rowHeight = std::max({kSunSize, leadingSize.height(), keySize.height()});
    const qreal rowWidth =
        kSunSize + leadingSize.width() + keySize.width() + trailingSize.width() + 3 * kPillSpacing;
    PillLayout layout;
    layout.pill = QRectF((width() - rowWidth) / 2 - kPillPaddingX,
                         height() - kPillBottomGap - rowHeight - 2 * kPillPaddingY,
                         rowWidth + 2 * kPillPaddingX, rowHeight + 2 * kPillPaddingY);
    const qreal middle = layout.pill.center().y();
    qreal x = layout.pill.left() + kPillPaddingX;
    auto place = [&](const QSizeF& size) {
        const QRectF frame(x, middle - size.height() / 2, size.width(), size.height());
        x += size.width() + kPillSpacing;
        return frame;
    };
    layout.sun = place(QSizeF(kSunSize, kSunSize));
    layout.leading = place(leadingSize);
    layout.keyCap = place(keySize);
    layout.trailing = place(trailingSize);
    return layout;
}

QRectF VoiceOverlayView::pillRect() const {
    return pillLayout().pill;
}

QRectF VoiceOverlayView::keyCapRect() const {
    return pillLayout().keyCap;
}

QRectF VoiceOverlayView::leadingTextRect() const {
    return pillLayout().leading;
}

QRectF VoiceOverlayView::trailingTextRect() const {
    return pillLayout().trailing;
}

QRectF VoiceOverlayView::bubbleFrame(const QString& text) const {
    if (text.isEmpty()) {
        return {};
    }
    QTextLayout layout(text, m_bubbleFont);
    const qreal widest = layOutCentred(layout, bubbleTextWidth());
    const QSizeF size(widest + 2 * kBubblePaddingX, layout.boundingRect().height() + 2 * kBubblePaddingY);
    const qreal bottom = pillLayout().pill.top() - kBubbleGap;
    return QRectF((width() - size.width()) / 2, bottom - size.height(), size.width(), size.height());
}

qreal VoiceOverlayView::bubbleTextWidth() const {
    return std::max<qreal>(1, width() - 2 * kBubbleSideMargin - 2 * kBubblePaddingX);
}

QRectF VoiceOverlayView::bubbleRect() const {
    return bubbleFrame(m_viewModel.transcribedText());
}

std::optional<QRectF> VoiceOverlayView::selectionRect() const {
    if (!m_selectionStart || !m_selectionEnd) {
        return std::nullopt;
    }
    return normalisedRect(*m_selectionStart, *m_selectionEnd);
}

void VoiceOverlayView::followLevel() {
    const qreal target = glowHeight(m_viewModel.audioLevel());
    // The recorder reports a level ten times a second, the same one or the room's noise while nobody
    // speaks; silence still brings the glow all the way down.
    if (target == m_glowTo || (std::abs(target - m_glowTo) < kGlowStill && target != kGlowBase)) {
        return;
    }
    m_glowFrom = m_glowHeight;
    m_glowTo = target;
    m_glowClock.start();
    // Shown, the view's frames run already for the sun; hidden, they run until the glow is there.
    if (!m_frames.isActive()) {
        m_frames.start();
    }
}

void VoiceOverlayView::nextFrame() {
    if (m_glowClock.isValid()) {
        stepGlow();
    }
    if (isVisible()) {
        update(pillLayout().sun.toAlignedRect().adjusted(-2, -2, 2, 2));
    } else if (!m_glowClock.isValid()) {
        m_frames.stop();
    }
}

void VoiceOverlayView::stepGlow() {
    const double progress = std::min(1.0, double(m_glowClock.elapsed()) / kGlowAnimationMs);
    static const QEasingCurve easeOut(QEasingCurve::OutCubic);
    const qreal previous = m_glowHeight;
    m_glowHeight = m_glowFrom + (m_glowTo - m_glowFrom) * easeOut.valueForProgress(progress);
    if (progress >= 1) {
        m_glowClock.invalidate();
    } else if (std::lround(previous) == std::lround(m_glowHeight)) {
        return;
    }
    if (m_opaqueGround && std::min(previous, m_glowHeight) >= height()) {
        return;
    }
    // The glow is stretched to its height, so all of the taller of the two glows changes.
    const int top = int(std::floor(height() - std::max(previous, m_glowHeight)));
    update(QRect(0, top - 1, width(), height() - top + 1));
}

qreal VoiceOverlayView::sunAngle() const {
    if (!m_sunClock.isValid()) {
        return m_sunAngleAtShow;
    }
    return std::fmod(m_sunAngleAtShow + 360.0 * double(m_sunClock.elapsed()) / kSunTurnMs, 360.0);
}

void VoiceOverlayView::followText() {
    const QString& text = m_viewModel.transcribedText();
    const bool wasShown = !m_bubbleText.isEmpty() && m_bubbleFade.endValue().toReal() > 0;
    if (!text.isEmpty()) {
        m_bubbleText = text;
    }
    if (text.isEmpty() == !wasShown) {
        update();
    } else {
        m_bubbleFade.stop();
        m_bubbleFade.setStartValue(m_bubbleOpacity);
        m_bubbleFade.setEndValue(text.isEmpty() ? 0.0 : 1.0);
        m_bubbleFade.start();
    }
    Q_EMIT neededHeightChanged();
}

void VoiceOverlayView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_glow.appear();
    m_sunClock.start();
    m_frames.start();
}

void VoiceOverlayView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nobody sees the sun turn while the overlay is hidden; its frames would wake the host for nothing.
    m_sunAngleAtShow = sunAngle();
    m_sunClock.invalidate();
    if (!m_glowClock.isValid()) {
        m_frames.stop();
    }
    // The next dictation starts without a bubble, not with the last one fading out.
    m_bubbleFade.stop();
    m_bubbleOpacity = 0;
    m_bubbleText.clear();
}

void VoiceOverlayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_opaqueGround) {
        painter.fillRect(rect(), kStripGround);
    }
    paintSelection(painter);
    m_glow.paint(painter, QRectF(rect()), drawnGlowHeight(), event->rect());
    painter.setRenderHint(QPainter::Antialiasing);
    paintBubble(painter);
    paintPill(painter, event->rect());
}

void VoiceOverlayView::paintSelection(QPainter& painter) const {
    const std::optional<QRectF> selection = selectionRect();
    if (!selection) {
        return;
    }
    painter.fillRect(*selection, whiteAt(0.2));
    QPen outline(Qt::white, kSelectionLine, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*selection);
}

void VoiceOverlayView::paintBubble(QPainter& painter) {
    if (m_bubbleOpacity <= 0 || m_bubbleText.isEmpty()) {
        return;
    }
    const QRectF frame = bubbleFrame(m_bubbleText);
    painter.save();
    painter.setOpacity(m_bubbleOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blackAt(0.6));
    painter.drawRoundedRect(frame, kBubbleRadius, kBubbleRadius);
    QTextLayout layout(m_bubbleText, m_bubbleFont);
    const qreal textWidth = bubbleTextWidth();
    layOutCentred(layout, textWidth);
    painter.setPen(Qt::white);
    layout.draw(&painter, QPointF(frame.center().x() - textWidth / 2, frame.top() + kBubblePaddingY));
    painter.restore();
}

void VoiceOverlayView::paintPill(QPainter& painter, const QRect& dirty) {
    const PillLayout layout = pillLayout();
    // The sun's frames repaint its square alone, which the picture need not be drawn for.
    const QRect picture = pillPictureFrame(layout);
    if (dirty.intersects(picture)) {
        // The pill lies between whole pixels as the view's width puts it; a picture drawn for another
        // place between them would draw its edges a fraction of a pixel off.
        const QRectF pillInPicture = layout.pill.translated(-picture.topLeft());
        if (pillInPicture != m_pillPictureOf || m_pillPicture.devicePixelRatio() != devicePixelRatioF()) {
            m_pillPicture = pillPicture(layout);
            m_pillPictureOf = pillInPicture;
        }
        painter.drawImage(picture.topLeft(), m_pillPicture);
    }

    // The sun: a disc with eight rays, turned about its centre.
    painter.save();
    painter.translate(layout.sun.center());
    painter.rotate(sunAngle());
    painter.setPen(Qt::NoPen);
    painter.setBrush(blackAt(0.7));
    painter.drawEllipse(QPointF(0, 0), 4.5, 4.5);
    painter.setPen(QPen(blackAt(0.7), 2, Qt::SolidLine, Qt::RoundCap));
    for (int ray = 0; ray < 8; ++ray) {
        painter.drawLine(QPointF(0, -6.8), QPointF(0, -9.2));
        painter.rotate(45);
    }
    painter.restore();
}

QRect VoiceOverlayView::pillPictureFrame(const PillLayout& layout) {
    // Whole pixels, so that the pill is drawn into the picture exactly as it would be onto the view.
    return layout.pill
        .adjusted(-kPillShadowReach, -kPillShadowReach, kPillShadowReach, kPillShadowReach + kPillShadowDrop)
        .toAlignedRect();
}

QImage VoiceOverlayView::pillPicture(const PillLayout& layout) const {
    const QRect frame = pillPictureFrame(layout);
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(frame.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-frame.topLeft());
    const qreal radius = layout.pill.height() / 2;
    painter.setPen(Qt::NoPen);
    // A soft shadow: wider, fainter capsules below the pill.
    for (int ring = 4; ring >= 1; --ring) {
        painter.setBrush(QColor(kPillColor.red(), kPillColor.green(), kPillColor.blue(), 22));
        const QRectF shadow = layout.pill.adjusted(-2 * ring, -ring + 4, 2 * ring, 2 * ring + 4);
        painter.drawRoundedRect(shadow, shadow.height() / 2, shadow.height() / 2);
    }
    painter.setBrush(kPillColor);
    painter.drawRoundedRect(layout.pill, radius, radius);

    painter.setFont(m_promptFont);
    painter.setPen(blackAt(0.8));
    painter.drawText(layout.leading, Qt::AlignCenter, tr("Speak to Quillox, then press"));
    painter.drawText(layout.trailing, Qt::AlignCenter, tr("to stop."));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blackAt(0.7));
    painter.drawRoundedRect(layout.keyCap, kKeyCapRadius, kKeyCapRadius);
    // A lighter top edge and a darker bottom edge make it read as a key.
    painter.setPen(QPen(whiteAt(0.25), 1));
    painter.drawLine(layout.keyCap.topLeft() + QPointF(kKeyCapRadius, 0.5),
                     layout.keyCap.topRight() + QPointF(-kKeyCapRadius, 0.5));
    painter.setPen(Qt::white);
    painter.setFont(m_keyCapFont);
    painter.drawText(layout.keyCap, Qt::AlignCenter, tr("ENTER"));
    return image;
}

void VoiceOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF point = event->position();
    // The bubble and the pill take the press and do nothing with it.
    if (pillRect().contains(point) || bubbleRect().contains(point)) {
        m_selectionStart.reset();
        return;
    }
    m_selectionStart = point;
    m_selectionEnd = point;
    update();
}

void VoiceOverlayView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selectionStart) {
        return;
    }
    m_selectionEnd = event->position();
    update();
}

void VoiceOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_selectionStart) {
        return;
    }
    const QPointF start = *m_selectionStart;
    const QPointF release = event->position();
    m_selectionStart.reset();
    m_selectionEnd.reset();
    update();
    // The callbacks may hide the window; the selection is gone before they run.
    const QPointF travel = release - start;
    if (std::hypot(travel.x(), travel.y()) < kClickDistance) {
        if (m_viewModel.onStopListening) {
            m_viewModel.onStopListening();
        }
    } else if (m_viewModel.onScreenshotTaken) {
        m_viewModel.onScreenshotTaken(normalisedRect(start, release));
    }
}
