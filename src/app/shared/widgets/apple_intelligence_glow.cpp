#include "shared/widgets/apple_intelligence_glow.h"

#include "shared/utils/frame_grid.h"
#include "shared/utils/on_screen_watch.h"
#include "shared/utils/turned_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The blur runs on a copy drawn small enough that its sigma is at most this many pixels, then is drawn
// back at full size: the blurred box is so smooth that the bilinear scale-up shows nothing, and the work
// per frame stays at 19 taps per pixel in each direction instead of growing with the sigma.
constexpr double kMaxWorkSigma = 3.0;

// The turn's frames on the grid; the blurred layer is made once for each of them.
constexpr int kTurnSteps = int(AppleIntelligenceGlow::kPeriodMs / FrameGrid::kFrame.count());

// Kernel weights are fixed-point with 16 fractional bits and sum to exactly one.
constexpr qint64 kOne = qint64(1) << 16;

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

std::vector<quint32> gaussianKernel(double sigma, int radius) {
    std::vector<double> shape(2 * radius + 1);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) {
        shape[k + radius] = std::exp(-(k * k) / (2 * sigma * sigma));
        sum += shape[k + radius];
    }
    std::vector<quint32> weights(shape.size());
    qint64 total = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        weights[i] = quint32(std::llround(shape[i] / sum * double(kOne)));
        total += weights[i];
    }
    // Rounding leaves the sum a few units off; the centre weight absorbs it so a flat area stays flat.
    weights[radius] = quint32(qint64(weights[radius]) + kOne - total);
    return weights;
}

QRgb packRounded(const quint32* sums) {
    auto channel = [](quint32 sum) { return int((sum + quint32(kOne / 2)) >> 16); };
    return qRgba(channel(sums[1]), channel(sums[2]), channel(sums[3]), channel(sums[0]));
}

void addWeighted(quint32* sums, QRgb pixel, quint32 weight) {
    sums[0] += weight * quint32(qAlpha(pixel));
    sums[1] += weight * quint32(qRed(pixel));
    sums[2] += weight * quint32(qGreen(pixel));
    sums[3] += weight * quint32(qBlue(pixel));
}

}  // namespace

AppleIntelligenceGlow::AppleIntelligenceGlow(QWidget* child, double blurSigma, double glowOpacity,
                                             CornerRadii cornerRadius, QWidget* parent, Clock* clock)
    : ZunoWidget(parent),
      m_child(child),
      m_blurSigma(std::max(0.0, finiteOr(blurSigma, 0))),
      m_glowOpacity(std::clamp(finiteOr(glowOpacity, 0), 0.0, 1.0)),
      m_cornerRadius(cornerRadius),
      // The turn moves on the grid's frames, together with the app's other looping animations, and wakes
      // the app only for those.
      m_turn(
          clock ? *clock : Clock::system(),
          [this](std::chrono::milliseconds, std::chrono::milliseconds sinceLast) {
              m_turnMs = (m_turnMs + sinceLast) % std::chrono::milliseconds(kPeriodMs);
              if (m_glowOpacity > 0) {
                  update();
              }
          },
          FrameTicker::kGridFrame) {
    setObjectName(QStringLiteral("appleIntelligenceGlow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        // Like a child of a centred stack: it keeps its preferred size in each direction it does not
        // expand in, and fills the directions it does.
        const Qt::Orientations expanding = m_child->sizePolicy().expandingDirections();
        Qt::Alignment alignment;
        if (!(expanding & Qt::Horizontal)) {
            alignment |= Qt::AlignHCenter;
        }
        if (!(expanding & Qt::Vertical)) {
            alignment |= Qt::AlignVCenter;
        }
        layout->addWidget(m_child, 0, alignment);
    }
    // The turn pauses while the glow is off screen and goes on from where it was when it shows again.
    new OnScreenWatch(this, [this](bool onScreen) {
        if (onScreen) {
            m_turn.start();
        } else {
            m_turn.stop();
        }
    });
}

void AppleIntelligenceGlow::setGlowOpacity(double opacity) {
    const double clamped = std::clamp(finiteOr(opacity, 0), 0.0, 1.0);
    if (clamped != m_glowOpacity) {
        m_glowOpacity = clamped;
        update();
    }
}

double AppleIntelligenceGlow::progress() const {
    return double(m_turnMs.count()) / kPeriodMs;
}

QGradientStops AppleIntelligenceGlow::sweepStops() {
    return {{0.0, QColor::fromRgba(0xFF00C7BE)},  {0.16, QColor::fromRgba(0xFF007AFF)},
            {0.33, QColor::fromRgba(0xFFAF52DE)}, {0.5, QColor::fromRgba(0xFFFF2D55)},
            {0.66, QColor::fromRgba(0xFFFF9500)}, {0.83, QColor::fromRgba(0xFFFFCC00)},
            {1.0, QColor::fromRgba(0xFF00C7BE)}};
}

QConicalGradient AppleIntelligenceGlow::sweepGradient(QPointF center, double turnDegrees) {
    // Qt's conical gradient runs counter-clockwise from 3 o'clock, the sweep clockwise: mirroring the
    // stops (t becomes 1 - t) and negating the start angle puts each colour at the same clockwise angle.
    const double start = std::fmod(360.0 - std::fmod(turnDegrees, 360.0), 360.0);
    QConicalGradient gradient(center, start);
    const QGradientStops stops = sweepStops();
    QGradientStops mirrored;
    mirrored.reserve(stops.size());
    for (auto stop = stops.crbegin(); stop != stops.crend(); ++stop) {
        mirrored.append({1.0 - stop->first, stop->second});
    }
    gradient.setStops(mirrored);
    return gradient;
}

QPainterPath AppleIntelligenceGlow::roundedBox(const QRectF& rect, const CornerRadii& radii) {
    double tl = std::max(0.0, finiteOr(radii.topLeft, 0));
    double tr = std::max(0.0, finiteOr(radii.topRight, 0));
    double br = std::max(0.0, finiteOr(radii.bottomRight, 0));
    double bl = std::max(0.0, finiteOr(radii.bottomLeft, 0));
    // Corners that would overlap along a side all shrink by the same factor, keeping their proportions.
    double factor = 1.0;
    auto fit = [&factor](double side, double a, double b) {
        if (a + b > side && a + b > 0) {
            factor = std::min(factor, side / (a + b));
        }
    };
    fit(rect.width(), tl, tr);
    fit(rect.width(), bl, br);
    fit(rect.height(), tl, bl);
    fit(rect.height(), tr, br);
    tl *= factor;
    tr *= factor;
    br *= factor;
    bl *= factor;

    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QImage AppleIntelligenceGlow::gaussianBlurred(const QImage& image, double sigma) {
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!(sigma > 0) || source.isNull()) {
        return source;
    }
    // Sampled Gaussian out to three standard deviations, applied across then down.
    const int radius = std::max(1, qCeil(3 * sigma));
    const std::vector<quint32> weights = gaussianKernel(sigma, radius);
    const int w = source.width();
    const int h = source.height();

    QImage across(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(across.scanLine(y));
        for (int x = 0; x < w; ++x) {
            quint32 sums[4] = {0, 0, 0, 0};
            const int from = std::max(-radius, -x);
            const int to = std::min(radius, w - 1 - x);
            for (int k = from; k <= to; ++k) {
                addWeighted(sums, in[x + k], weights[k + radius]);
            }
            out[x] = packRounded(sums);
        }
    }

    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<quint32> sums(std::size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int from = std::max(-radius, -y);
        const int to = std::min(radius, h - 1 - y);
        for (int k = from; k <= to; ++k) {
            const auto* in = reinterpret_cast<const QRgb*>(across.constScanLine(y + k));
            const quint32 weight = weights[k + radius];
            for (int x = 0; x < w; ++x) {
                addWeighted(&sums[std::size_t(x) * 4], in[x], weight);
            }
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            out[x] = packRounded(&sums[std::size_t(x) * 4]);
        }
    }
    return result;
}

void AppleIntelligenceGlow::paintEvent(QPaintEvent*) {
    if (m_glowOpacity <= 0 || width() <= 0 || height() <= 0) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QRectF bounds(rect());
    const QPointF center = bounds.center();
    if (!TurnedPicture::fits(m_mask, size(), ratio)) {
        const QPainterPath box = roundedBox(bounds, m_cornerRadius);
        m_mask = filledBox(size(), ratio, box, Qt::black);
        m_face = filledBox(size(), ratio, box, sweepGradient(center, 0));
        m_blurredSteps = QList<QImage>(kTurnSteps);
    }
    const double turn = 360.0 * progress();
    const int step = qRound(turn / 360.0 * kTurnSteps) % kTurnSteps;

    // The glow cannot spill past the widget, so it keeps to its rounded box: it is drawn apart and then cut
    // out by the box, as a clip to the box's smoothed edge would split each row of every layer into many
    // spans, which Qt hands to its pool of painting threads, waking them for every frame.
    QImage glow = TurnedPicture::blank(size(), ratio);
    {
        QPainter layers(&glow);
        layers.setRenderHint(QPainter::SmoothPixmapTransform);
        layers.setOpacity(m_glowOpacity);

        // The whole box turns, its gradient with it.
        TurnedPicture::draw(layers, m_face, center, turn);

        // The box stays still and its gradient turns, softened by the blur.
        paintBlurredBox(layers, bounds, step);

        layers.setOpacity(1);
        layers.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layers.drawImage(QPointF(0, 0), m_mask);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), glow);
}

QImage AppleIntelligenceGlow::filledBox(QSize size, qreal ratio, const QPainterPath& box,
                                        const QBrush& brush) {
    QImage image = TurnedPicture::blank(size, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(box, brush);
    return image;
}

void AppleIntelligenceGlow::paintBlurredBox(QPainter& painter, const QRectF& bounds, int step) {
    const QPointF center = bounds.center();
    const double turnDegrees = 360.0 * step / kTurnSteps;
    if (!(m_blurSigma > 0)) {
        // The rounded box is cut out afterwards.
        painter.fillRect(bounds, sweepGradient(center, turnDegrees));
        return;
    }
    const double scale = std::min(1.0, kMaxWorkSigma / m_blurSigma);
    const double workSigma = m_blurSigma * scale;
    // Room for the blur to spread past the box, so its edge fades as it would on an open canvas.
    const int pad = qCeil(3 * workSigma);
    QImage& blurred = m_blurredSteps[step];
    if (blurred.isNull()) {
        QImage work(qCeil(bounds.width() * scale) + 2 * pad, qCeil(bounds.height() * scale) + 2 * pad,
                    QImage::Format_ARGB32_Premultiplied);
        work.fill(Qt::transparent);
        // Without smoothing: the blur softens the box's edge far more than smoothing would.
        QPainter workPainter(&work);
        workPainter.translate(pad, pad);
        workPainter.scale(scale, scale);
        workPainter.translate(-bounds.topLeft());
        workPainter.fillPath(roundedBox(bounds, m_cornerRadius), sweepGradient(center, turnDegrees));
        workPainter.end();
        blurred = gaussianBlurred(work, workSigma);
    }
    const QRectF target(bounds.left() - pad / scale, bounds.top() - pad / scale, blurred.width() / scale,
                        blurred.height() / scale);
    painter.drawImage(target, blurred, QRectF(blurred.rect()));
}
