/*
 * Chooses a screen for a rectangle by comparing overlap areas. findScreenIndex() works on plain
 * frames, so the choice can be made without real screens; findScreen() feeds it Qt's screen
 * geometries and turns the index back into a screen.
 */
#include "host/general/extensions/rect_extensions.h"

#include "host/general/log_shim.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Readers of the log find this line by its fixed place, whatever moves in this file.
constexpr int kFindScreenErrorLine = 21;

double overlapArea(const QRectF& a, const QRectF& b) {
    // Rectangles that only touch or lie apart give an empty intersection, which counts as zero
    // area.
    const QRectF overlap = a.intersected(b);
    return overlap.isEmpty() ? 0.0 : overlap.width() * overlap.height();
}

}  // namespace

std::optional<qsizetype> findScreenIndex(const QRectF& rect, const QList<QRectF>& screenFrames) {
    if (screenFrames.isEmpty()) {
        LogShim::write("ERROR", QStringLiteral("rect_extensions.cpp"), kFindScreenErrorLine,
                       QStringLiteral("findScreen()"),
                       QStringLiteral("Cannot find screen for rect: ") + rectText(rect));
        return std::nullopt;
    }
    qsizetype best = 0;
    for (qsizetype i = 1; i < screenFrames.size(); ++i) {
        // The strict comparison keeps the earlier frame on a tie. For a rect at x 1900, 100 wide
        // and 50 high, over two 1920-wide frames side by side, the areas are 20*50 = 1000 and
        // 80*50 = 4000, so index 1 wins.
        if (overlapArea(rect, screenFrames[i]) > overlapArea(rect, screenFrames[best])) {
            best = i;
        }
    }
    return best;
}

QScreen* findScreen(const QRectF& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Filled in the order of `screens`, since the index found in one list is used in the other.
    QList<QRectF> frames;
    frames.reserve(screens.size());
    for (const QScreen* screen : screens) {
        frames.append(QRectF(screen->geometry()));
    }
    const std::optional<qsizetype> index = findScreenIndex(rect, frames);
    return index ? screens[*index] : QGuiApplication::primaryScreen();
}

QString rectText(const QRectF& rect) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}
