/*
 * Shows one square icon, from an SVG file when drawnSvgPath finds one and from the built-in glyph
 * otherwise. The options hold the whole state: setters change them and ask for a repaint, and
 * painting looks up the source and the theme's colour afresh each time. With an onTap callback the
 * icon is also described as a button and takes left clicks; without one, mouse events go to the
 * base class.
 */
#include "shared/widgets/zuno_svg_icon.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/accessible_control.h"

#include "start/theme/zuno_context_extension.h"

#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

ZunoSVGIcon::ZunoSVGIcon(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_options.onTap) {
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_options.onTap(); });
        nameByGlyph(this, m_options.glyph);
    }
    applyGeometry();
}

void ZunoSVGIcon::nameByGlyph(QWidget* control, ZunoGlyph glyph) {
    const bool closes = glyph == ZunoGlyph::close || glyph == ZunoGlyph::closeFilled;
    if (!closes && glyph != ZunoGlyph::back) {
        return;
    }
    // The name is tested and the text looked up inside the callback, so each run respects a name
    // the owner has set since and uses the language of that moment.
    new LocalizationWatch(control, [control, closes] {
        if (control->accessibleName().isEmpty()) {
            const AppLocalizations& texts = kitTexts(control);
            control->setToolTip(closes ? texts.findAndReplaceClose() : texts.back());
        }
    });
}

ZunoSVGIcon* ZunoSVGIcon::passive(ZunoGlyph glyph, double size, QWidget* parent) {
    Options options;
    options.glyph = glyph;
    options.size = size;
    auto* icon = new ZunoSVGIcon(std::move(options), parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

void ZunoSVGIcon::setColor(const QColor& color) {
    if (m_options.color != color) {
        m_options.color = color;
        update();
    }
}

void ZunoSVGIcon::setColors(const QColor& color, const QColor& secondTone) {
    if (m_options.color != color || m_options.secondTone != secondTone) {
        m_options.color = color;
        m_options.secondTone = secondTone;
        update();
    }
}

void ZunoSVGIcon::setOpacity(double opacity) {
    if (m_options.opacity != opacity) {
        m_options.opacity = opacity;
        update();
    }
}

void ZunoSVGIcon::setGlyph(ZunoGlyph glyph) {
    m_options.glyph = glyph;
    update();
}

void ZunoSVGIcon::setIconSize(double size) {
    m_options.size = size;
    applyGeometry();
}

void ZunoSVGIcon::applyGeometry() {
    // Rounded to whole pixels and kept at 1 or more: a size of 0.3 rounds to 0 and becomes 1.
    const int side = qMax(1, qRound(m_options.size));
    setFixedSize(side, side);
    // A tappable icon shows the hand even when the options ask for another cursor.
    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
    } else if (m_options.cursor) {
        setCursor(*m_options.cursor);
    } else {
        unsetCursor();
    }
    update();
}

QString ZunoSVGIcon::drawnSvgPath() const {
    if (!m_options.svgPath.isEmpty()) {
        return m_options.svgPath;
    }
    if (!m_options.vectorPath.isEmpty()) {
        // Only the last suffix is replaced: icons/a.b.vec looks for icons/a.b.svg in the same
        // directory.
        const QFileInfo compiled(m_options.vectorPath);
        const QString sibling = compiled.path() + u'/' + compiled.completeBaseName() + QStringLiteral(".svg");
        if (QFileInfo::exists(sibling)) {
            return sibling;
        }
    }
    return {};
}

void ZunoSVGIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_options.opacity);
    const QColor color = m_options.color.value_or(ZunoContextExtension::theme(this).iconColor);
    const QString svg = drawnSvgPath();
    if (svg.isEmpty()) {
        // Back and forward point the way the reading goes.
        if ((m_options.glyph == ZunoGlyph::back || m_options.glyph == ZunoGlyph::forward) &&
            isRightToLeft()) {
            // Together the two steps map x to width - x, mirroring the glyph in place; the scale
            // alone would put it left of the widget.
            painter.translate(width(), 0);
            painter.scale(-1, 1);
        }
        ZunoGlyphs::paint(painter, m_options.glyph, rect(), color, m_options.secondTone);
        return;
    }
    QSvgRenderer renderer(svg);
    // An SVG path that cannot be loaded still leaves an icon, since the glyph takes over.
    if (!renderer.isValid()) {
        ZunoGlyphs::paint(painter, m_options.glyph, rect(), color, m_options.secondTone);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: 24 at a ratio of 1.5 makes a 36 × 36 image, while
    // drawing still uses 0 to 24.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(size())));
        // SourceIn keeps the drawing's alpha and replaces its colours. Working in a separate image
        // confines this to the icon, not what is already painted beneath. Without an explicit
        // colour the SVG keeps its own; the theme's icon colour is for glyphs only.
        if (m_options.color) {
            imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            imagePainter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), *m_options.color);
        }
    }
    painter.drawImage(QPointF(0, 0), image);
}

void ZunoSVGIcon::mousePressEvent(QMouseEvent* event) {
    if (m_options.onTap && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    ZunoWidget::mousePressEvent(event);
}

void ZunoSVGIcon::mouseReleaseEvent(QMouseEvent* event) {
    // The accepted press makes the release arrive here even when the pointer has left, so sliding
    // off the icon cancels the tap.
    if (m_options.onTap && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        m_options.onTap();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}
