#include "host/dictation/gradient_background_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The glow is drawn and blurred at a quarter of its size, then scaled up: a blur of this width over a
// whole screen would take far longer, and the result is smooth either way.
constexpr int kDownscale = 4;
// Three box blurs in a row come close to a Gaussian; this box width gives its spread.
constexpr int kBoxPasses = 3;

// One box blur of `count` premultiplied pixels `stride` apart into `out`; what lies outside counts as
// transparent, so the edges fade out.
void boxBlurLine(const QRgb* in, QRgb* out, int count, int stride, int radius) {
    const int window = 2 * radius + 1;
    int a = 0, r = 0, g = 0, b = 0;
    auto add = [&](int index, int sign) {
        if (index < 0 || index >= count) {
            return;
        }
        const QRgb pixel = in[index * stride];
        a += sign * qAlpha(pixel);
        r += sign * qRed(pixel);
        g += sign * qGreen(pixel);
        b += sign * qBlue(pixel);
    };
    for (int i = 0; i < radius; ++i) {
        add(i, 1);
    }
    for (int i = 0; i < count; ++i) {
        add(i + radius, 1);
        out[i] = qRgba(r / window, g / window, b / window, a / window);
        add(i - radius, -1);
    }
}

void boxBlur(QImage& image, int radius) {
    const int width = image.width();
    const int height = image.height();
    std::vector<QRgb> line(std::size_t(std::max(width, height)));
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            boxBlurLine(row, line.data(), width, 1, radius);
            std::copy_n(line.data(), width, row);
        }
        auto* pixels = reinterpret_cast<QRgb*>(image.bits());
        const int stride = int(image.bytesPerLine() / 4);
        for (int x = 0; x < width; ++x) {
            boxBlurLine(pixels + x, line.data(), height, stride, radius);
            for (int y = 0; y < height; ++y) {
                pixels[y * stride + x] = line[std::size_t(y)];
            }
        }
    }
}

}  // namespace

const std::array<QColor, 6>& GradientBackgroundView::colors() {
    static const std::array<QColor, 6> palette{QColor(0x9b, 0x5c, 0xe0), QColor(0x2f, 0x7d, 0xf6),
                                               QColor(0x2c, 0xc6, 0xda), QColor(0xf2, 0x5c, 0xa8),
                                               QColor(0xf7, 0x93, 0x2c), QColor(0xe9, 0x43, 0x3b)};
    return palette;
}

GradientBackgroundView::GradientBackgroundView() : m_currentColor(colors().front()) {}

void GradientBackgroundView::appear() {
    m_currentColor = colors()[QRandomGenerator::global()->bounded(int(colors().size()))];
}

QImage GradientBackgroundView::renderGlow(const QColor& color, int width, int height) {
    const int smallWidth = std::max(1, (width + kDownscale - 1) / kDownscale);
    const int smallHeight = std::max(1, (height + kDownscale - 1) / kDownscale);
    QImage small(smallWidth, smallHeight, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        const QPointF bottomMiddle(smallWidth / 2.0, smallHeight);
        QRadialGradient radial(bottomMiddle, smallWidth);
        QColor inner = color;
        inner.setAlphaF(0.8f);
        QColor outer = color;
        outer.setAlphaF(0);
        radial.setColorAt(0, inner);
        radial.setColorAt(1, outer);
        painter.fillRect(small.rect(), radial);
    }
    // Three passes of this box width spread like a Gaussian of the blur radius.
    const double sigma = kBlurRadius / kDownscale;
    boxBlur(small, int(std::lround(std::sqrt(4 * sigma * sigma + 1) / 2)));
    {
        // The fade comes after the blur: blurred, its top row would take colour from the rows below and
        // end the glow in a hard edge.
        QPainter painter(&small);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fadeIn(0, 0, 0, smallHeight);
        fadeIn.setColorAt(0, Qt::transparent);
        fadeIn.setColorAt(0.3, Qt::black);
        fadeIn.setColorAt(1, Qt::black);
        painter.fillRect(small.rect(), fadeIn);
    }
    return small.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& GradientBackgroundView::glowImage(int width) {
    if (m_image.width() != width || m_imageColor != m_currentColor) {
        m_image = renderGlow(m_currentColor, width, kImageHeight);
        m_imageColor = m_currentColor;
    }
    return m_image;
}

void GradientBackgroundView::paint(QPainter& painter, const QRectF& area, qreal height, const QRect& dirty) {
    if (height <= 0 || area.width() < 1) {
        return;
    }
    const QImage& image = glowImage(int(std::ceil(area.width())));
    // The picture is stretched upwards only, so each row of the glow is one row of the picture: drawn row
    // by row it is copied, not scaled, and only the part the repaint reaches is touched.
    const qreal top = area.bottom() - height;
    const int left = int(std::floor(area.left()));
    const int fromX = std::max(left, dirty.left());
    const int toX = std::min(left + image.width(), dirty.right() + 1);
    const int fromY = std::max(int(std::floor(top)), dirty.top());
    const int toY = std::min(int(std::ceil(area.bottom())), dirty.bottom() + 1);
    for (int y = fromY; y < toY && fromX < toX; ++y) {
        // The row whose centre lies at this height of the stretched picture, as a plain scale picks it.
        const qreal centre = y + 0.5 - top;
        if (centre < 0) {
            continue;
        }
        const int row = std::min(kImageHeight - 1, int(centre * kImageHeight / height));
        painter.drawImage(QPoint(fromX, y), image, QRect(fromX - left, row, toX - fromX, 1));
    }
}
