// Draws the example pictures of the image shortcuts at build time, so the repository carries no artwork
// of its own: for each shortcut a "before" and an "after" picture, written into the given folder.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

// The drawing functions below place their shapes with literal coordinates chosen for a 600 by 500
// canvas. Changing these two constants resizes the backdrops and the image, but the figures stay
// where they are.
constexpr int kWidth = 600;
constexpr int kHeight = 500;

// The gradient runs from y = 0 to kHeight, so the backdrop covers the whole canvas and hides
// whatever was painted before. It has to be the first call of a scene. fillRect takes its own
// brush, so the painter's pen and brush stay as they were.
void sky(QPainter& painter, QColor top, QColor bottom) {
    QLinearGradient gradient(0, 0, 0, kHeight);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(QRect(0, 0, kWidth, kHeight), gradient);
}

// Fills from `top` down to the lower edge, so a scene calls it after sky(), which would otherwise
// paint over it.
void ground(QPainter& painter, QColor color, int top = 360) {
    painter.fillRect(QRect(0, top, kWidth, kHeight - top), color);
}

// A standing figure whose feet touch `feet`, `scale` 1 being 260 high.
void person(QPainter& painter, QPointF feet, QColor shirt, QColor skin = QColor(0xE8, 0xB8, 0x96),
            double scale = 1) {
    // The shift, the scale, the pen and the brush set below last until restore(), so the caller's
    // painter comes back unchanged.
    painter.save();
    // Shifting before scaling keeps `feet` in picture coordinates, whatever the scale. From here
    // on the origin lies between the feet and negative y points up: with feet at y = 470 and scale
    // 1, the shirt's upper edge at -210 lands on 260.
    painter.translate(feet);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x33, 0x33, 0x44));
    painter.drawRoundedRect(QRectF(-34, -110, 28, 110), 10, 10);
    painter.drawRoundedRect(QRectF(6, -110, 28, 110), 10, 10);
    painter.setBrush(shirt);
    // The shirt reaches down to -98 while the legs begin at -110, so it must follow them to hide
    // their rounded tops.
    painter.drawRoundedRect(QRectF(-48, -210, 96, 112), 26, 26);
    painter.setBrush(skin);
    painter.drawEllipse(QPointF(0, -236), 30, 32);
    painter.setBrush(QColor(0x3B, 0x2A, 0x20));
    // Qt counts these angles in sixteenths of a degree, counterclockwise from three o'clock, so 0
    // to 180 * 16 is the upper half of the ellipse. The hair therefore spans -270 to -244 and
    // covers the top of the head.
    painter.drawChord(QRectF(-31, -270, 62, 52), 0, 180 * 16);
    painter.restore();
}

// A face filling the picture, the mouth curved by `smile` (-1 frown … 1 smile).
void face(QPainter& painter, double smile, QColor background) {
    sky(painter, background.lighter(120), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x3A, 0x59));
    // The shoulders extend to y = 540, below the 500 high canvas, so their lower rounded corners
    // are cut off.
    painter.drawRoundedRect(QRectF(150, 380, 300, 160), 80, 80);
    painter.setBrush(QColor(0xE8, 0xB8, 0x96));
    painter.drawEllipse(QPointF(300, 230), 130, 150);
    painter.setBrush(QColor(0x3B, 0x2A, 0x20));
    painter.drawChord(QRectF(165, 70, 270, 190), 0, 180 * 16);
    painter.setBrush(QColor(0x22, 0x22, 0x22));
    // The eyes narrow as the smile grows: the vertical radius is 14 at smile 0, 10 at 1 and 18 at
    // -1.
    painter.drawEllipse(QPointF(250, 220), 12, 14 - 4 * smile);
    painter.drawEllipse(QPointF(350, 220), 12, 14 - 4 * smile);
    QPainterPath mouth;
    mouth.moveTo(245, 300);
    // Since y grows downwards, a positive smile pulls the middle of the mouth down. The curve goes
    // only half way to its control point: smile 1 puts that point at 350 and the middle of the
    // mouth at 325, while 0 gives a straight line.
    mouth.quadTo(300, 300 + 50 * smile, 355, 300);
    // Without this the path would also be filled, with the brush left over from the eyes.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x9E, 0x3B, 0x3B), 9, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(mouth);
}

// A flat illustration of a house under a tree in the given colours.
void houseIllustration(QPainter& painter, QColor wall, QColor roof, QColor tree, QColor back) {
    painter.fillRect(QRect(0, 0, kWidth, kHeight), back);
    painter.setPen(QPen(QColor(0x22, 0x22, 0x22), 5));
    painter.setBrush(QColor(0x8F, 0xC9, 0x6B));
    // The lawn sticks out past the left, right and lower edges so that its outline falls outside
    // the canvas there, and only the line along its top at y = 380 shows.
    painter.drawRect(QRect(-5, 380, kWidth + 10, 130));
    painter.setBrush(wall);
    painter.drawRect(QRect(120, 230, 220, 150));
    QPainterPath roofShape;
    roofShape.moveTo(100, 235);
    roofShape.lineTo(230, 130);
    roofShape.lineTo(360, 235);
    roofShape.closeSubpath();
    painter.setBrush(roof);
    // The roof is drawn over the wall: its base at 235 lies 5 below the wall's top edge and hides
    // that line.
    painter.drawPath(roofShape);
    painter.setBrush(QColor(0x6B, 0x4A, 0x2B));
    painter.drawRect(QRect(205, 300, 50, 80));
    // The trunk starts at y = 260 and the crown drawn next reaches down to 310, so the crown
    // covers the trunk's upper end.
    painter.drawRect(QRect(450, 260, 30, 120));
    painter.setBrush(tree);
    painter.drawEllipse(QPointF(465, 220), 85, 90);
    painter.setBrush(QColor(0xFF, 0xD5, 0x4F));
    painter.drawEllipse(QPointF(90, 90), 40, 40);
}

// A cartoon character, with a hat when asked.
void character(QPainter& painter, bool hat) {
    painter.fillRect(QRect(0, 0, kWidth, kHeight), QColor(0xFF, 0xF3, 0xE0));
    painter.setPen(QPen(QColor(0x22, 0x22, 0x22), 5));
    painter.setBrush(QColor(0x4F, 0xC3, 0xF7));
    painter.drawRoundedRect(QRectF(200, 300, 200, 180), 60, 60);
    painter.setBrush(QColor(0xFF, 0xCC, 0x99));
    painter.drawEllipse(QPointF(300, 220), 100, 100);
    painter.setBrush(QColor(0x22, 0x22, 0x22));
    painter.drawEllipse(QPointF(265, 210), 8, 10);
    painter.drawEllipse(QPointF(335, 210), 8, 10);
    QPainterPath mouth;
    mouth.moveTo(265, 260);
    // The hat also brings a wider smile: the middle of the mouth drops to 275 instead of 265.
    mouth.quadTo(300, hat ? 290 : 270, 335, 260);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mouth);
    if (hat) {
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        // The head's top is at y = 120, so the brim from 125 to 147 and the hat's upper part from
        // 45 to 135 must be drawn after the head to cover it.
        painter.drawRect(QRectF(180, 125, 240, 22));
        painter.drawRoundedRect(QRectF(230, 45, 140, 90), 14, 14);
    }
}

// A box drawn from the front, or turned to show a side.
void product(QPainter& painter, bool turned) {
    sky(painter, QColor(0xEC, 0xEF, 0xF1), QColor(0xB0, 0xBE, 0xC5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 50));
    // The translucent shadow goes down first, so that the box in either view stands on top of it.
    painter.drawEllipse(QPointF(300, 410), 170, 26);
    if (!turned) {
        painter.setBrush(QColor(0xFF, 0x8A, 0x65));
        painter.drawRoundedRect(QRectF(170, 150, 260, 260), 14, 14);
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF, 200));
        painter.drawEllipse(QPointF(300, 280), 60, 60);
        return;
    }
    // The three faces share corners: front and side meet along x = 320 from 220 to 420, and the
    // top reuses the upper corners of both. Move a shared corner in each path that names it, or a
    // gap opens between the faces.
    QPainterPath front;
    front.moveTo(160, 190);
    front.lineTo(320, 220);
    front.lineTo(320, 420);
    front.lineTo(160, 390);
    front.closeSubpath();
    QPainterPath side;
    side.moveTo(320, 220);
    side.lineTo(450, 180);
    side.lineTo(450, 380);
    side.lineTo(320, 420);
    side.closeSubpath();
    QPainterPath top;
    top.moveTo(160, 190);
    top.lineTo(290, 150);
    top.lineTo(450, 180);
    top.lineTo(320, 220);
    top.closeSubpath();
    painter.setBrush(QColor(0xFF, 0x8A, 0x65));
    painter.drawPath(front);
    // There is no outline, so three tones of one colour set the faces apart: the side is darker
    // than the front and the top lighter.
    painter.setBrush(QColor(0xE6, 0x6E, 0x4B));
    painter.drawPath(side);
    painter.setBrush(QColor(0xFF, 0xAB, 0x91));
    painter.drawPath(top);
}

// A dog on a lawn, in the given coat.
void dog(QPainter& painter, QColor coat) {
    sky(painter, QColor(0x90, 0xCA, 0xF9), QColor(0xE3, 0xF2, 0xFD));
    ground(painter, QColor(0x7C, 0xB3, 0x42), 330);
    painter.setPen(Qt::NoPen);
    painter.setBrush(coat);
    painter.drawRoundedRect(QRectF(170, 260, 240, 110), 50, 50);
    // The legs start at y = 340, inside the body that ends at 370, so the shared coat colour joins
    // them without a seam.
    for (const double x : {190.0, 240.0, 340.0, 380.0}) {
        painter.drawRoundedRect(QRectF(x, 340, 26, 90), 12, 12);
    }
    painter.drawEllipse(QPointF(420, 240), 62, 56);
    // The ear lies on the head, which has the plain coat colour, and would vanish without a darker
    // shade.
    painter.setBrush(coat.darker(130));
    painter.drawEllipse(QPointF(395, 215), 20, 42);
    painter.setBrush(QColor(0x22, 0x22, 0x22));
    painter.drawEllipse(QPointF(440, 232), 7, 7);
    painter.drawEllipse(QPointF(478, 252), 10, 8);
}

void street(QPainter& painter) {
    sky(painter, QColor(0x1A, 0x23, 0x7E), QColor(0x4A, 0x14, 0x8C));
    painter.setPen(Qt::NoPen);
    const QColor buildings[] = {QColor(0x28, 0x35, 0x93), QColor(0x31, 0x1B, 0x92), QColor(0x1E, 0x27, 0x6E)};
    for (int index = 0; index < 6; ++index) {
        painter.setBrush(buildings[index % 3]);
        // The remainder varies the heights without random numbers, so each run draws the same
        // skyline. The six heights are 180, 233, 286, 199, 252 and 305; the remainder stays below
        // 140, which keeps the tops on the canvas.
        const int height = 180 + (index * 53) % 140;
        painter.drawRect(QRect(index * 100, 380 - height, 96, height));
        painter.setBrush(QColor(0xFF, 0xEB, 0x3B, 180));
        // Rows of windows start 20 below the roof and repeat every 40. Stopping before 360 keeps
        // an 18 high window above the street at 380: the first building, with its top at 200, gets
        // rows at 220, 260, 300 and 340.
        for (int y = 380 - height + 20; y < 360; y += 40) {
            painter.drawRect(QRect(index * 100 + 20, y, 16, 18));
            painter.drawRect(QRect(index * 100 + 60, y, 16, 18));
        }
    }
    ground(painter, QColor(0x21, 0x21, 0x21), 380);
    painter.setBrush(QColor(0xF0, 0x62, 0x92, 200));
    // The strip straddles the street's edge at 380, so it is drawn after both the buildings and
    // the ground.
    painter.drawRect(QRect(0, 376, kWidth, 6));
}

void beach(QPainter& painter) {
    sky(painter, QColor(0xFF, 0x70, 0x43), QColor(0xFF, 0xCC, 0x80));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xEE, 0x58));
    painter.drawEllipse(QPointF(420, 300), 70, 70);
    // The sea starts at the height of the sun's centre and is painted after it, which leaves just
    // the upper half of the sun above the horizon.
    painter.fillRect(QRect(0, 300, kWidth, 80), QColor(0x29, 0x79, 0xFF));
    ground(painter, QColor(0xF5, 0xDE, 0xB3), 380);
}

void studio(QPainter& painter) {
    sky(painter, QColor(0xCF, 0xD8, 0xDC), QColor(0x90, 0xA4, 0xAE));
}

// A room with a lamp; the ball on the floor only when asked.
void room(QPainter& painter, bool withBall) {
    sky(painter, QColor(0xD7, 0xCC, 0xC8), QColor(0xBC, 0xAA, 0xA4));
    ground(painter, QColor(0x8D, 0x6E, 0x63), 350);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x5D, 0x40, 0x37));
    painter.drawRect(QRect(90, 200, 12, 150));
    painter.setBrush(QColor(0xFF, 0xE0, 0x82));
    // The shade is the upper half of its box, so its flat edge lies at y = 200, where the pole
    // begins; both are centred on x = 96.
    painter.drawChord(QRectF(46, 150, 100, 100), 0, 180 * 16);
    painter.setBrush(QColor(0x60, 0x7D, 0x8B));
    painter.drawRoundedRect(QRectF(300, 250, 240, 110), 24, 24);
    // The ball comes last and nothing else depends on the flag, so the two room pictures differ in
    // the ball alone.
    if (withBall) {
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.drawEllipse(QPointF(220, 400), 48, 48);
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF, 160));
        painter.drawEllipse(QPointF(205, 385), 12, 10);
    }
}

// One output file: `name` is its file name, whose ending also selects the image format, and `draw`
// paints the scene on a prepared white canvas.
struct Picture {
    const char* name;
    std::function<void(QPainter&)> draw;
};

}  // namespace

// Returns 2 when not given exactly one argument, and 1 at the first picture that cannot be
// written, leaving those already saved in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shortcut_examples OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QColor red(0xE5, 0x39, 0x35);
    const QColor blue(0x1E, 0x88, 0xE5);
    // Pictures come in pairs that differ in a single respect, such as the backdrop, a colour or a
    // flag. Keep the other arguments of a pair equal, or the example shows more than its one
    // change.
    const QList<Picture> pictures{
        {"image_bg1.png",
         [](QPainter& p) {
             studio(p);
             person(p, {300, 470}, QColor(0x43, 0xA0, 0x47));
         }},
        {"image_bg2.png",
         [](QPainter& p) {
             street(p);
             person(p, {300, 470}, QColor(0x43, 0xA0, 0x47));
         }},
        {"image_sv1.png",
         [](QPainter& p) {
             studio(p);
             person(p, {300, 470}, QColor(0x8E, 0x24, 0xAA));
         }},
        {"image_sv2.png",
         [](QPainter& p) {
             beach(p);
             person(p, {300, 470}, QColor(0x8E, 0x24, 0xAA));
         }},
        {"image_rp1.png", [](QPainter& p) { dog(p, QColor(0x4E, 0x34, 0x2E)); }},
        {"image_rp2.png", [](QPainter& p) { dog(p, QColor(0xF9, 0xA8, 0x25)); }},
        {"image_swp1.jpg",
         [red](QPainter& p) {
             studio(p);
             person(p, {300, 470}, red);
         }},
        {"image_swp2.jpg",
         [blue](QPainter& p) {
             studio(p);
             person(p, {300, 470}, blue);
         }},
        {"image_ang1.png", [](QPainter& p) { product(p, false); }},
        {"image_ang2.png", [](QPainter& p) { product(p, true); }},
        {"image_emo1.jpg", [](QPainter& p) { face(p, 0, QColor(0x80, 0xCB, 0xC4)); }},
        {"image_emo2.jpg", [](QPainter& p) { face(p, 1, QColor(0x80, 0xCB, 0xC4)); }},
        {"image_il1.png",
         [](QPainter& p) {
             houseIllustration(p, QColor(0xFF, 0xF5, 0x9D), QColor(0xD8, 0x43, 0x15),
                               QColor(0x38, 0x8E, 0x3C), QColor(0xB3, 0xE5, 0xFC));
         }},
        {"image_il2.png",
         [](QPainter& p) {
             houseIllustration(p, QColor(0xCE, 0x93, 0xD8), QColor(0x28, 0x35, 0x93),
                               QColor(0xF5, 0x7C, 0x00), QColor(0x1A, 0x23, 0x7E));
         }},
        {"image_ilc1.png", [](QPainter& p) { character(p, false); }},
        {"image_ilc2.png", [](QPainter& p) { character(p, true); }},
        {"image_rim1.png", [](QPainter& p) { room(p, true); }},
        {"image_rim2.png", [](QPainter& p) { room(p, false); }},
    };
    for (const Picture& picture : pictures) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        // A QImage made from a size starts with undefined pixels, so it is filled before anything
        // is drawn.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved. A new painter for each
            // picture also keeps one scene's pen and brush out of the next.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            picture.draw(painter);
        }
        const QString name = QString::fromLatin1(picture.name);
        const char* format = name.endsWith(QStringLiteral(".jpg")) ? "JPEG" : "PNG";
        // JPEG is saved at quality 88, while -1 leaves PNG at Qt's default. Saving does not create
        // the folder, so it must exist beforehand.
        if (!image.save(folder + u'/' + name, format, format[0] == 'J' ? 88 : -1)) {
            std::fprintf(stderr, "make_shortcut_examples: cannot write %s\n", picture.name);
            return 1;
        }
    }
    return 0;
}
