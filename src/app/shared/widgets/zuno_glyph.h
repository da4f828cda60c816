#pragma once

#include <QColor>
#include <QRectF>

class QIcon;
class QPainter;

/// The kit's icon glyphs, drawn as vector paths so they scale to any size and take any colour.
enum class ZunoGlyph {
    none,
    close,
    closeFilled,
    success,
    info,
    error,
    search,
    arrowDown,
    arrowUp,
    back,
    image,
    inbox,
    home,
    link,
    document,
    textFields,
    attachment,
    audio,
    video,
    code,
    star,
    edit,
    person,
    settings,
    deleteOutline,
    forward,
    globe,
    tune,
    sparkle,
    eraser,
    expand,
    collapse,
    appWindow,
    plus,
    bookmark,
    swords,
    columns,
    verified,
    // Attachment tiles and the image viewers.
    file,
    pdfDocument,
    tableChart,
    slideShow,
    textSnippet,
    openInNew,
    cloudOff,
    imageNotSupported,
    brokenImage,
    syncProblem,
    errorOutline,
    save,
    copy,
    // The chat bubble's actions.
    markdown,
    buildingBlock,
    // The tab bar and sidebar; they take the duotone back plate.
    house,
    chatHistory,
    explore,
    menu,
    // Drawn on a 24-unit grid: the research views.
    science,
    eye,
    skipNext,
    stop,
    check,
    timeline,
    category,
    analytics,
    circle,
    webhook,
    playCircle,
    insights,
    psychology,
    loop,
    layers,
    numberedList,
    // Drawn on a 24-unit grid: the chat-history screens.
    lock,
    lockOpen,
    shield,
    filter,
    calendar,
    sort,
    clearAll,
    share,
    play,
    // Drawn on a 24-unit grid: the transcription page.
    microphone,
    microphoneFilled,
    microphoneOff,
    hourglass,
    refresh,
    chat,
    history,
    schedule,
    warning,
    storage,
    memory,
    wifiOff,
};

namespace ZunoGlyphs {
/// Draws `glyph` filling `box` in `color`; `secondTone` (when valid) paints the duotone back plate.
void paint(QPainter& painter, ZunoGlyph glyph, const QRectF& box, const QColor& color,
           const QColor& secondTone = QColor());
/// `glyph` as a button icon of `size` logical pixels in `color`, sharp at `devicePixelRatio`.
QIcon toIcon(ZunoGlyph glyph, int size, const QColor& color, double devicePixelRatio);
}  // namespace ZunoGlyphs
