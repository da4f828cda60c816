// Draws the onboarding's pictures and its drawing animation at build time, so the repository carries no
// artwork of its own: <folder>/png/ gets the five pictures, <folder>/rive/ the strokes of the animation
// with the state machine that plays them.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Paints each picture on a transparent canvas and saves it as PNG, then writes the animation as
// compact JSON into the .riv file. The pictures share the helpers for canvas, glow and spark; the
// animation is made of lists of points that become JSON strokes. Main makes both folders first,
// then goes through a table of file names and drawing functions, and the first failure ends the
// program with exit code 1. A wrong number of arguments gives 2.
const QColor kOrange(0xFF, 0x6B, 0x35);

QImage canvas(int width, int height) {
    // A new QImage holds undefined pixels, so the fill is needed before anything is painted.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Takes the colour by value, as it changes the alpha for the outer stop. It leaves the painter
// with no pen and with the gradient as its brush, so a caller sets its own brush afterwards.
void glow(QPainter& painter, QPointF centre, double radius, QColor colour) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, colour);
    // The same colour at alpha 0 on the rim lets the disc fade out without an edge.
    colour.setAlpha(0);
    gradient.setColorAt(1, colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// A four-pointed spark of `radius` around `centre`.
QPainterPath spark(QPointF centre, double radius) {
    // Sets how far the curves are pulled towards the centre; a smaller share gives thinner points.
    // The curve does not touch this control point: at radius 100 it is (22, -22), while the middle
    // of the first curve lies at (36, -36).
    const double waist = radius * 0.22;
    QPainterPath path;
    // Goes from the top to the right, the bottom and the left, and back to the top; y grows
    // downwards, so the top is at minus `radius`.
    path.moveTo(centre + QPointF(0, -radius));
    path.quadTo(centre + QPointF(waist, -waist), centre + QPointF(radius, 0));
    path.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, radius));
    path.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-radius, 0));
    path.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -radius));
    return path;
}

// The whole screen's background: near-white paper with a faint dot grid and two soft tints.
QImage background() {
    QImage image = canvas(900, 1600);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient paper(0, 0, 0, image.height());
    paper.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    paper.setColorAt(1, QColor(0xF6, 0xF4, 0xF1));
    // Covers the transparent canvas, so this picture is opaque, and has to come before the tints.
    painter.fillRect(image.rect(), paper);
    // Both centres lie outside the sheet, so only a part of each disc shows: this one reaches to x
    // = 460, and the next begins at x = 480.
    glow(painter, {-60, 1250}, 520, QColor(0xC8, 0xE6, 0xFF, 70));
    glow(painter, {960, 1500}, 480, QColor(0xFF, 0xD9, 0xC7, 80));
    // The dots have no outline because `glow` has just switched the pen off.
    painter.setBrush(QColor(0, 0, 0, 20));
    // Starting half a step from the edge gives 28 columns, the last at x = 880, and 50 rows, the
    // last at y = 1,584.
    for (int y = 16; y < image.height(); y += 32) {
        for (int x = 16; x < image.width(); x += 32) {
            painter.drawEllipse(QPointF(x, y), 1.6, 1.6);
        }
    }
    return image;
}

// The last page's header, drawn as tall as the screen: a warm glow with sparks at the top, clear below.
// Nothing in it is sharp, so it is drawn at half the size it is shown at.
QImage lastPageHeader() {
    QImage image = canvas(500, 800);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre is 60 above the upper edge and the radius 360, so the glow ends at y = 300. The
    // other two end at 220 and 260, which leaves everything below 300 clear.
    glow(painter, {250, -60}, 360, QColor(0xFF, 0xB3, 0x8A, 200));
    glow(painter, {85, 40}, 180, QColor(0xFF, 0xE0, 0x82, 170));
    glow(painter, {425, 70}, 190, QColor(0xF4, 0x8F, 0xB1, 150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    // The sparks come after the glows, which would otherwise tint them.
    painter.drawPath(spark({115, 85}, 17));
    painter.drawPath(spark({390, 55}, 23));
    painter.drawPath(spark({300, 112}, 11));
    // Built from the parts of `kOrange` to give the same colour an alpha of its own.
    painter.setBrush(QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 170));
    painter.drawPath(spark({190, 35}, 9));
    return image;
}

// The welcome page's header: five model badges joined by a line, 50 high on screen.
QImage welcomeHeader() {
    QImage image = canvas(400, 100);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 4, Qt::DotLine, Qt::RoundCap));
    painter.drawLine(QPointF(50, 50), QPointF(350, 50));
    const QColor colours[] = {QColor(0x10, 0xA3, 0x7F), QColor(0xD9, 0x77, 0x57), QColor(0x42, 0x85, 0xF4),
                              QColor(0x8E, 0x44, 0xAD), kOrange};
    for (int i = 0; i < 5; ++i) {
        // The centres are at x = 50, 125, 200, 275 and 350. With its rim a badge is 81 wide, so
        // each covers 6 of the one to its left.
        const QPointF centre(50 + i * 75, 50);
        painter.setPen(QPen(Qt::white, 5));
        painter.setBrush(colours[i]);
        painter.drawEllipse(centre, 38, 38);
        // The symbols are plain white shapes by default; only the last case switches to an
        // outline. The pen and brush are set anew for the next badge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        switch (i) {
            case 0:
                painter.drawPath(spark(centre, 20));
                break;
            case 1: {
                QPolygonF hexagon;
                for (int corner = 0; corner < 6; ++corner) {
                    // The corners lie at 30, 90, 150 degrees and so on, which puts one at the top,
                    // one at the bottom and upright sides left and right.
                    const double angle = qDegreesToRadians(60.0 * corner + 30);
                    hexagon << centre + QPointF(18 * std::cos(angle), 18 * std::sin(angle));
                }
                painter.drawPolygon(hexagon);
                break;
            }
            case 2:
                painter.drawPolygon(
                    QPolygonF{centre + QPointF(0, -19), centre + QPointF(18, 14), centre + QPointF(-18, 14)});
                break;
            case 3:
                painter.drawRoundedRect(QRectF(centre - QPointF(15, 15), QSizeF(30, 30)), 7, 7);
                break;
            // `wave` is declared without braces, which works only while this is the last label: a
            // case placed after it would jump past the initialisation and not compile.
            default:
                painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
                // The wave is an open path, and a brush would fill the areas between it and its
                // chord.
                painter.setBrush(Qt::NoBrush);
                QPainterPath wave;
                wave.moveTo(centre + QPointF(-18, 0));
                // The control points on either side of the centre, (-3, -16) and (3, 16), mirror
                // each other, so the two curves meet without a kink.
                wave.cubicTo(centre + QPointF(-9, -16), centre + QPointF(-3, -16), centre + QPointF(0, 0));
                wave.cubicTo(centre + QPointF(3, 16), centre + QPointF(9, 16), centre + QPointF(18, 0));
                painter.drawPath(wave);
                break;
        }
    }
    return image;
}

// The product's mark for the black tile: a white spark with a small orange one beside it.
QImage logo() {
    QImage image = canvas(200, 200);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Spans 14 to 170 across and 30 to 186 down, so its tips stay within the 200 × 200 canvas.
    painter.drawPath(spark({92, 108}, 78));
    painter.setBrush(kOrange);
    painter.drawPath(spark({160, 44}, 28));
    return image;
}

// The "Trusted By" row: overlapping member avatars and five stars, 300 wide on screen.
QImage trusted() {
    QImage image = canvas(600, 120);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shirts[] = {QColor(0x42, 0x85, 0xF4), QColor(0xE5, 0x39, 0x35), QColor(0x43, 0xA0, 0x47),
                             QColor(0x8E, 0x44, 0xAD), QColor(0xFB, 0x8C, 0x00), QColor(0x00, 0x89, 0x7B)};
    const QColor skins[] = {QColor(0xF1, 0xC2, 0x9B), QColor(0xC6, 0x8E, 0x63), QColor(0x8D, 0x5B, 0x3E)};
    for (int i = 0; i < 6; ++i) {
        // Centres are 62 apart and the discs 100 wide, so each avatar lies over the right side of
        // the one before it.
        const QPointF centre(60 + i * 62, 60);
        QPainterPath circle;
        circle.addEllipse(centre, 50, 50);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
        painter.drawPath(circle);
        // The clip must be gone before the ring and the next avatar are drawn, so it is set
        // between save and restore.
        painter.save();
        painter.setClipPath(circle);
        painter.setBrush(shirts[i]);
        // The shoulders reach from 16 to 88 below the centre, but the disc ends at 50; the clip
        // cuts off the rest.
        painter.drawEllipse(centre + QPointF(0, 52), 42, 36);
        // Three tones serve six avatars: the first and the fourth share one but differ in shirt.
        painter.setBrush(skins[i % 3]);
        painter.drawEllipse(centre + QPointF(0, -6), 21, 23);
        painter.restore();
        // The pen runs along the circle with half its width outside, so under the clip the ring
        // would lose its outer 3 pixels.
        painter.setPen(QPen(Qt::white, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(circle);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOrange);
    for (int star = 0; star < 5; ++star) {
        // The last avatar's ring ends at 370 + 50 + 3 = 423, which is also 438 - 15, the first
        // star's centre less its outer radius.
        const QPointF centre(438 + star * 32, 60);
        QPolygonF points;
        // Ten corners 36 degrees apart lie in turn on the outer and the inner radius. The first is
        // at -90 degrees, which points up because y grows downwards.
        for (int corner = 0; corner < 10; ++corner) {
            const double radius = corner % 2 == 0 ? 15 : 6.5;
            const double angle = qDegreesToRadians(-90 + 36.0 * corner);
            points << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        painter.drawPolygon(points);
    }
    return image;
}

// Strokes of the drawing animation, on an artboard of 400 × 300, drawn in this order.
QJsonArray points(const QList<QPointF>& line) {
    QJsonArray array;
    for (const QPointF& point : line) {
        // Rounded to one decimal to keep the JSON short: 33.333 becomes 333 and then 33.3.
        array.append(QJsonArray{qRound(point.x() * 10) / 10.0, qRound(point.y() * 10) / 10.0});
    }
    return array;
}

// Gives `steps` + 1 points with both ends included, so `steps` must be above zero. Growing angles
// run clockwise on screen: around (70, 70) with radius 30, 180 to 270 degrees leads from (40, 70)
// to (70, 40).
QList<QPointF> arc(QPointF centre, double radius, double fromDegrees, double toDegrees, int steps = 24) {
    QList<QPointF> line;
    for (int step = 0; step <= steps; ++step) {
        // The division comes last and is made in doubles, so no fraction of a step is lost.
        const double angle = qDegreesToRadians(fromDegrees + (toDegrees - fromDegrees) * step / steps);
        line << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return line;
}

QJsonObject stroke(const QList<QPointF>& line, const QString& colour, double width) {
    return QJsonObject{{QStringLiteral("color"), colour},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("points"), points(line)}};
}

QJsonDocument sketchAnimation() {
    const QString ink = QStringLiteral("#111111");
    const QString orange = QStringLiteral("#FF6B35");
    QJsonArray strokes;
    // A chat bubble with a tail, three lines of text inside.
    QList<QPointF> bubble = arc({70, 70}, 30, 180, 270, 8);
    // The straight sides come from joining the end of one corner's arc to the start of the next.
    // The tail is put in on the way back along the lower edge, between the two bottom corners, and
    // the last point repeats the first to close the outline.
    bubble << arc({250, 70}, 30, 270, 360, 8) << arc({250, 170}, 30, 0, 90, 8) << QPointF(120, 200)
           << QPointF(86, 236) << QPointF(92, 200) << arc({70, 170}, 30, 90, 180, 8) << QPointF(40, 70);
    // The order of the appends is the order in which the strokes are drawn, so moving one changes
    // the animation.
    strokes.append(stroke(bubble, ink, 5));
    strokes.append(stroke({{72, 90}, {230, 90}}, ink, 4));
    strokes.append(stroke({{72, 120}, {200, 120}}, ink, 4));
    strokes.append(stroke({{72, 150}, {160, 150}}, ink, 4));
    // A light bulb beside it.
    QList<QPointF> bulb = arc({330, 150}, 40, 135, 405, 28);
    bulb << QPointF(312, 214) << QPointF(348, 214) << bulb.first();
    strokes.append(stroke(bulb, orange, 5));
    strokes.append(stroke({{314, 228}, {346, 228}}, orange, 5));
    strokes.append(stroke({{320, 242}, {340, 242}}, orange, 5));
    // Rays around the bulb.
    for (const double angle : {-150.0, -110.0, -70.0, -30.0}) {
        const double radians = qDegreesToRadians(angle);
        const QPointF direction(std::cos(radians), std::sin(radians));
        // Each ray starts 52 from the bulb's centre, 12 outside its radius of 40, and is 16 long.
        // The negative angles place all four above the centre.
        strokes.append(
            stroke({QPointF(330, 150) + direction * 52, QPointF(330, 150) + direction * 68}, orange, 4));
    }
    // A spark above the bubble and a swash under everything.
    strokes.append(stroke(
        {{150, 4}, {156, 22}, {174, 28}, {156, 34}, {150, 52}, {144, 34}, {126, 28}, {144, 22}, {150, 4}},
        ink, 3));
    QList<QPointF> swash;
    for (int step = 0; step <= 40; ++step) {
        const double x = 40 + step * 8;
        // One full wave over 41 points from x = 40 to 360: step 10 is at y = 288 and step 30 at y
        // = 272. The 40.0 matters, since an integer division would give 0 until the last step.
        swash << QPointF(x, 280 + 8 * std::sin(step / 40.0 * 2 * M_PI));
    }
    strokes.append(stroke(swash, ink, 4));

    // These names are data in the written file, so whatever looks up the machine or its input
    // needs exactly this spelling.
    const QJsonObject machine{{QStringLiteral("name"), QStringLiteral("State Machine 1")},
                              {QStringLiteral("durationMs"), 2400},
                              {QStringLiteral("inputs"),
                               QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("trigger")},
                                                      {QStringLiteral("type"), QStringLiteral("boolean")}}}}};
    // The artboard's size is the space all the coordinates above are given in; changing it does
    // not scale the strokes.
    return QJsonDocument(
        QJsonObject{{QStringLiteral("artboard"),
                     QJsonObject{{QStringLiteral("width"), 400}, {QStringLiteral("height"), 300}}},
                    {QStringLiteral("strokes"), strokes},
                    {QStringLiteral("stateMachines"), QJsonArray{machine}}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_onboarding_pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there, so the program can run again on the
    // same folder.
    if (!folder.mkpath(QStringLiteral("png")) || !folder.mkpath(QStringLiteral("rive"))) {
        std::fprintf(stderr, "make_onboarding_pictures: cannot make the folders\n");
        return 1;
    }
    // The table holds functions, not images, so each picture is drawn when its turn comes and
    // freed once it is saved.
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"onboarding_bg.png", background},
        {"bg_header.png", lastPageHeader},
        {"header_onboarding.png", welcomeHeader},
        {"logo.png", logo},
        {"trusted.png", trusted},
    };
    for (const auto& [name, draw] : pictures) {
        if (!draw().save(folder.filePath(QStringLiteral("png/") + QLatin1String(name)), "PNG")) {
            std::fprintf(stderr, "make_onboarding_pictures: cannot write %s\n", name);
            return 1;
        }
    }
    QFile animation(folder.filePath(QStringLiteral("rive/sketch_illustration.riv")));
    // The write is tried only when the file is open; a negative count from it means an error.
    if (!animation.open(QIODevice::WriteOnly) ||
        animation.write(sketchAnimation().toJson(QJsonDocument::Compact)) < 0) {
        std::fprintf(stderr, "make_onboarding_pictures: cannot write the drawing animation\n");
        return 1;
    }
    return 0;
}
