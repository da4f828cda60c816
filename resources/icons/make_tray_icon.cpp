// Draws the tray icon at build time, so the repository carries no artwork of its own: a rounded
// speech bubble with a spark inside, on a transparent ground.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tray_icon OUTPUT.png\n");
        return 2;
    }
    constexpr int kSize = 64;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);

        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(6, 6, 52, 40), 14, 14);
        QPainterPath tail;
        tail.moveTo(16, 40);
        tail.lineTo(14, 58);
        tail.lineTo(32, 44);
        tail.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x5B, 0x4B, 0xE0));
        painter.drawPath(bubble.united(tail));

        // A four-pointed spark in the middle of the bubble.
        const QPointF c(32, 26);
        QPainterPath spark;
        spark.moveTo(c.x(), c.y() - 13);
        spark.quadTo(c.x() + 2, c.y() - 2, c.x() + 13, c.y());
        spark.quadTo(c.x() + 2, c.y() + 2, c.x(), c.y() + 13);
        spark.quadTo(c.x() - 2, c.y() + 2, c.x() - 13, c.y());
        spark.quadTo(c.x() - 2, c.y() - 2, c.x(), c.y() - 13);
        painter.setBrush(Qt::white);
        painter.drawPath(spark);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "make_tray_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
