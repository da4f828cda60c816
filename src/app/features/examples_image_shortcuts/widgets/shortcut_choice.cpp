/*
 * Shows one labelled option as a chip or a tile and runs a callback on a click, Space or Return.
 * It doesn't select itself: the owner answers the callback with setSelected, which changes weight,
 * colours and border. Measuring and painting share labelFont, so the size asked for matches the
 * text drawn.
 */
#include "features/examples_image_shortcuts/widgets/shortcut_choice.h"

#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kChoiceChipHeight = 34;
constexpr int kChoiceChipPadding = 14;
constexpr double kChoiceTileRadius = 12;

}  // namespace

ShortcutChoice::ShortcutChoice(QString label, Look look, std::function<void()> onTap, QWidget* parent)
    : ZunoWidget(parent), m_label(std::move(label)), m_look(look), m_onTap(std::move(onTap)) {
    setAccessibleName(m_label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (m_look == Look::chip) {
        // Fixed both ways, the chip keeps exactly the size that sizeHint gives, while a tile takes
        // whatever width its layout has.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setFixedHeight(kTileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    applyTheme();
}

void ShortcutChoice::setSelected(bool selected) {
    // Leaving early spares the layout a pass when an owner sets the same value on all its choices
    // again.
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    // The chip's label grows heavier, and so wider, when selected.
    updateGeometry();
    update();
}

QFont ShortcutChoice::labelFont() const {
    QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelLarge);
    font.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    if (m_look == Look::tile) {
        font.setPixelSize(18);
    }
    return font;
}

bool ShortcutChoice::labelFits() const {
    // A tile passes with 4 free on each side although sizeHint asks for 8: a label 60 wide asks
    // for 76 and still fits at 68.
    const int room = m_look == Look::chip ? width() - 2 * kChoiceChipPadding : width() - 8;
    return QFontMetricsF(labelFont()).horizontalAdvance(m_label) <= room;
}

QSize ShortcutChoice::sizeHint() const {
    // Rounded up so the label isn't a fraction too wide for its own hint: 40.2 becomes 41, and the
    // chip 41 + 28 = 69 wide.
    const int text = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(m_label)));
    if (m_look == Look::chip) {
        return {text + 2 * kChoiceChipPadding, kChoiceChipHeight};
    }
    return {text + 16, kTileHeight};
}

void ShortcutChoice::applyTheme() {
    updateGeometry();
    update();
}

void ShortcutChoice::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_selected ? 2 : 1;
    const QRectF face = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    // Half the face's height makes the chip's ends full half circles: 34 less a border of 1 leaves
    // 33, so the radius is 16.5.
    const double radius = m_look == Look::chip ? face.height() / 2 : kChoiceTileRadius;
    QColor fill;
    QColor ink;
    // The selected tile has to be tested first, since the next branch takes whatever else is
    // selected.
    if (m_look == Look::tile && m_selected) {
        fill = scheme.primary;
        // The theme's primary is the page's ink, so the label takes the page's colour.
        ink = scheme.surface;
    } else if (m_selected) {
        fill = withOpacity(scheme.primary, 0.12);
        ink = scheme.primary;
    } else {
        fill = withOpacity(scheme.surfaceVariant, 0.35);
        ink = scheme.onSurface;
    }
    painter.setBrush(fill);
    painter.setPen(QPen(m_selected ? scheme.primary : scheme.outlineVariant, border));
    painter.drawRoundedRect(face, radius, radius);
    // The dotted ring lies 3 inside the face and shows keyboard focus apart from selection.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(scheme.primary, 0.5), 1, Qt::DotLine));
        painter.drawRoundedRect(face.adjusted(3, 3, -3, -3), radius, radius);
    }
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(face, Qt::AlignCenter, m_label);
}

void ShortcutChoice::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}

void ShortcutChoice::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_onTap) {
        m_onTap();
        return;
    }
    // Keys not used here go on to the base class, and so do Space and Return when there is no
    // callback.
    ZunoWidget::keyPressEvent(event);
}
