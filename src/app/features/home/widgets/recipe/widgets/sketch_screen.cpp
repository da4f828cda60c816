/*
 * Takes freehand strokes from the pointer and hands the sketch to a callback as PNG bytes. Canvas
 * appends pointer positions to the screen's own m_points, with an empty entry closing each stroke,
 * and paints them from a picture it keeps between repaints. A tap on a Swatch runs selectColor,
 * which sets the single colour used by both the canvas and the PNG. Pressing "Use" draws the same
 * points afresh through renderPicture instead of copying the widget, so the result depends on
 * neither the canvas size nor the screen's pixel ratio.
 */
#include "features/home/widgets/recipe/widgets/sketch_screen.h"

#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double kCanvasRadius = 16;
constexpr int kSwatchSide = 36;
constexpr double kBarButtonWidth = 88;

}  // namespace

// The white drawing surface: a press starts a stroke, every move adds to it, the release ends it.
class SketchScreen::Canvas : public QWidget {
public:
    explicit Canvas(SketchScreen* pad) : QWidget(pad), m_pad(pad) {
        setObjectName(QStringLiteral("sketchCanvas"));
        // The corners outside the rounded face are left unpainted, so Qt has to keep painting the
        // black page beneath them.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The kept picture must be up to date before it is drawn below; this uses a painter of its
        // own on m_strokes, finished before the one on the widget starts.
        updateStrokes();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath face;
        face.addRoundedRect(QRectF(rect()), kCanvasRadius, kCanvasRadius);
        painter.fillPath(face, Qt::white);
        // Without the clip, strokes running into a corner would show on the black page outside the
        // white face.
        painter.setClipPath(face);
        painter.drawImage(QPoint(), m_strokes);
    }
    void mousePressEvent(QMouseEvent* event) override { add(event->position()); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) {
            add(event->position());
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // The empty entry keeps the next press from being joined to this stroke: press A, move to
        // B, release, press C gives A, B, none, C.
        m_pad->m_points.append(std::nullopt);
        update();
    }

private:
    void add(QPointF point) {
        m_pad->m_points.append(point);
        update();
    }

    // The strokes are kept drawn in a picture of their own: a repaint adds only the lines drawn since the
    // last one, and everything is drawn again only for a new colour, size or an emptied pad.
    void updateStrokes() {
        const SketchPainter::Points& points = m_pad->m_points;
        // The picture is sized in device pixels so strokes stay sharp on dense screens: a canvas
        // of 300 x 400 at ratio 2 keeps 600 x 800 pixels. With the same ratio set on the image,
        // points still go in as widget coordinates.
        const QSize pixels = size() * devicePixelRatioF();
        qsizetype from = m_drawnPoints;
        // A new colour affects strokes already drawn, since the sketch has one colour, so it
        // starts over from point 0. The first paint also lands here, because the null image
        // differs in size from the canvas.
        if (m_strokes.size() != pixels || m_strokesColor != m_pad->m_selectedColor || from > points.size()) {
            m_strokes = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_strokes.setDevicePixelRatio(devicePixelRatioF());
            m_strokes.fill(Qt::transparent);
            m_strokesColor = m_pad->m_selectedColor;
            from = 0;
        }
        // With no new points, as when the window is merely uncovered, the kept picture is reused
        // untouched.
        if (from < points.size()) {
            QPainter painter(&m_strokes);
            SketchPainter(points, m_strokesColor).paint(painter, from);
        }
        m_drawnPoints = points.size();
    }

    SketchScreen* m_pad;
    QImage m_strokes;
    QColor m_strokesColor;
    // Counts entries of m_points already in m_strokes, the empty ones between strokes included.
    qsizetype m_drawnPoints = 0;
};

// A round colour to pick; the chosen one wears a white ring.
class SketchScreen::Swatch : public QWidget {
public:
    Swatch(QColor color, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_color(std::move(color)), m_onTap(std::move(onTap)) {
        // Four spare pixels on each side of the dot leave room for the ring, which would otherwise
        // be cut off at the widget's edge.
        setFixedSize(kSwatchSide + 8, kSwatchSide + 8);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_color.name());
        AccessibleControl::describe(this, QAccessible::RadioButton, [this] { m_onTap(); }).checkedBy([this] {
            return m_selected;
        });
    }

    const QColor& color() const { return m_color; }
    void setSelected(bool selected) {
        // selectColor calls this on every swatch, so the check limits repaints and accessibility
        // notices to the swatches whose state changes.
        if (selected != m_selected) {
            m_selected = selected;
            update();
            AccessibleControl::checkedChanged(this);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dot = QRectF(rect()).adjusted(4, 4, -4, -4);
        // A faint rim keeps the black swatch visible on the black page.
        painter.setPen(m_selected ? QPen(Qt::white, 3) : QPen(QColor(255, 255, 255, 77), 1));
        painter.setBrush(m_color);
        // The 3 px pen is centred on the outline, so the chosen dot grows to 39 px across: the
        // ring then covers 36 to 42 px, leaving the full 36 px of colour visible and fitting into
        // the 44 px widget.
        painter.drawEllipse(m_selected ? dot.adjusted(-1.5, -1.5, 1.5, 1.5) : dot);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A pointer dragged off the swatch before release picks nothing.
        if (rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    QColor m_color;
    std::function<void()> m_onTap;
    bool m_selected = false;
};

SketchScreen::SketchScreen(std::function<void(std::optional<QByteArray>)> onSave,
                           std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), m_onSave(std::move(onSave)) {
    setObjectName(QStringLiteral("sketchScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 20);
    column->setSpacing(16);

    auto* bar = new QHBoxLayout;
    ZunoButton::Options cancel;
    cancel.text = QStringLiteral("Cancel");
    cancel.style = ZunoButtonStyle::outlined;
    cancel.height = 36;
    // Both sides as wide, so the title sits in the middle.
    cancel.width = kBarButtonWidth;
    cancel.onPressed = std::move(onCancel);
    auto* cancelButton = new ZunoButton(cancel, this);
    cancelButton->setObjectName(QStringLiteral("sketchCancel"));
    bar->addWidget(cancelButton);
    auto* title = new QLabel(QStringLiteral("Sketch"), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("sketchTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette white = title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(white);
    bar->addWidget(title, 1);
    ZunoButton::Options use;
    use.text = QStringLiteral("Use");
    use.color = QColor(Qt::white);
    use.height = 36;
    use.width = kBarButtonWidth;
    use.onPressed = [this] { save(); };
    auto* useButton = new ZunoButton(use, this);
    useButton->setObjectName(QStringLiteral("sketchUse"));
    bar->addWidget(useButton);
    column->addLayout(bar);

    // The canvas has to exist before selectColor runs at the end of the constructor, as that
    // repaints it.
    m_canvas = new Canvas(this);
    column->addWidget(m_canvas, 1);

    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(12);
    swatches->addStretch(1);
    const QList<QColor> colors = swatchColors();
    for (qsizetype index = 0; index < colors.size(); ++index) {
        // The colour is captured by value, because the list it comes from ends with the
        // constructor while the swatch lives on.
        auto* swatch = new Swatch(
            colors.at(index), [this, color = colors.at(index)] { selectColor(color); }, this);
        swatch->setObjectName(QStringLiteral("sketchSwatch_%1").arg(index));
        swatches->addWidget(swatch);
        m_swatches.append(swatch);
    }
    swatches->addStretch(1);
    column->addLayout(swatches);
    // Puts the ring on the starting colour; it needs the finished swatch list, so it comes last.
    selectColor(m_selectedColor);
}

QList<QColor> SketchScreen::swatchColors() const {
    // The constructor reads this once, and the swatches keep the colours they were built with. The
    // extension may be null, in which case a fixed blue stands in.
    const ColorsExtension* colors = ZunoContextExtension::colorExtension(this);
    return {QColor(Qt::black), QColor(0xF44336), colors ? colors->cyan : QColor(0x2196F3), QColor(0xFFEB3B),
            QColor(0x4CAF50)};
}

std::optional<QByteArray> SketchScreen::renderPicture(const SketchPainter::Points& points,
                                                      const QColor& color) {
    QImage picture(kPictureSide, kPictureSide, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded, so that all drawing is
        // complete.
        QPainter painter(&picture);
        SketchPainter(points, color).paint(painter);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG") || png.isEmpty()) {
        // Nothing is returned both when the encoder reports failure and when it wrote no bytes;
        // save passes that on, so the callback has to handle an empty optional.
        return std::nullopt;
    }
    return png;
}

void SketchScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void SketchScreen::selectColor(const QColor& color) {
    m_selectedColor = color;
    for (Swatch* swatch : m_swatches) {
        swatch->setSelected(swatch->color() == color);
    }
    m_canvas->update();
}

void SketchScreen::save() {
    if (m_onSave) {
        // An empty sketch is handed over too, as a plain white picture. The pad does not close
        // itself here.
        m_onSave(renderPicture(m_points, m_selectedColor));
    }
}
