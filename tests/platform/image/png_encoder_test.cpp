/*
 * Encodes small generated pictures as PNG and decodes them again with Qt, so a lost row, a swapped
 * channel or a changed alpha value shows up as differing pixels. A null picture must give no
 * result.
 */
#include "platform/image/png_encoder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

/// A picture whose every pixel differs, with an alpha ramp when `alpha`.
QImage gradient(bool alpha) {
    QImage image(37, 21, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The factors keep the channels within a byte: x reaches 36 and y 20, giving at most
            // 252, 240 and 224. Alpha runs from 0 at the left edge to 36 * 255 / 36 = 255 at the
            // right.
            image.setPixel(x, y, qRgba(x * 7, y * 12, (x + y) * 4, alpha ? (x * 255) / 36 : 255));
        }
    }
    return image;
}

struct PngCase {
    const char* name;
    bool alpha;
};

class PngEncoderTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngEncoderTest, DecodesToTheSamePixels) {
    const QImage original = gradient(GetParam().alpha);
    const std::optional<QByteArray> png = PngEncoder::encode(original);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
    const QImage decoded = QImage::fromData(*png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.hasAlphaChannel(), GetParam().alpha);
    // The decoder may choose another pixel format than the original's, so both are brought to one
    // format before comparing.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32),
              original.convertToFormat(QImage::Format_ARGB32));
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngEncoderTest,
                         ::testing::Values(PngCase{"opaque", false}, PngCase{"with_alpha", true}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PngEncoder, GivesNothingForANullPicture) {
    EXPECT_EQ(PngEncoder::encode(QImage()), std::nullopt);
}

}  // namespace
