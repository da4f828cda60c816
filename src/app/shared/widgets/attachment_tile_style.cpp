/*
 * Gives the attachment tiles their shared look: colours read from the theme of a given widget, a
 * resized body font, the painted rounded box, and labels that restyle themselves. label() builds
 * an ElidedLabel and hangs a styler on it, which filters the label's events and asks for font and
 * colour again when the theme may have changed. No colour or font is cached for painting, so
 * paintBox() and paintBorder() look the theme up on each call.
 */
#include "shared/widgets/attachment_tile_style.h"

#include "shared/widgets/elided_label.h"
#include "start/theme/color_opacity.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_context_extension.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Gives a tile's label the font and colour of its style again whenever its theme may have changed.
class TileLabelStyler : public QObject {
public:
    // The label is the styler's QObject parent, so the styler lives exactly as long as the label
    // it points to and needs no deleting elsewhere.
    TileLabelStyler(ElidedLabel* label, AttachmentTileStyle::TextStyle style)
        : QObject(label), m_label(label), m_style(std::move(style)) {
        label->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // A new parent can bring another theme with it, hence ParentChange beside the theme event.
        // The font and palette events that apply() itself causes are not in this list, so
        // restyling does not call itself again.
        if (watched == m_label && (type == ZunoThemeChangeEvent::type() || type == QEvent::Polish ||
                                   type == QEvent::ParentChange)) {
            apply();
        }
        // Returning false lets the label handle the event as well; true would swallow its polish
        // and parent changes.
        return false;
    }

private:
    void apply() {
        QFont styled = AttachmentTileStyle::font(m_label, m_style.size, m_style.weight);
        styled.setItalic(m_style.italic);
        m_label->setFont(styled);
        // Without a colour function the label keeps the palette it has.
        if (m_style.color) {
            QPalette palette = m_label->palette();
            palette.setColor(QPalette::WindowText, m_style.color(m_label));
            m_label->setPalette(palette);
        }
    }

    ElidedLabel* m_label;
    AttachmentTileStyle::TextStyle m_style;
};

}  // namespace

namespace AttachmentTileStyle {

ElidedLabel* label(const QString& objectName, const QString& text, int maxLines, TextStyle style,
                   QWidget* parent) {
    auto* label = new ElidedLabel(text, maxLines, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    // Tiles and bars centre their labels between stretches, which would leave an ignored width nothing.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    new TileLabelStyler(label, std::move(style));
    return label;
}

QColor borderColor(const QWidget* context) {
    return withOpacity(ZunoContextExtension::colorScheme(context).outline, 0.3);
}

void paintBorder(QPainter& painter, const QRectF& box, const QWidget* context) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(context), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide straddles its path, so the path is drawn in by half: for a box from 0 to 150 it
    // runs from 0.5 to 149.5 and the stroke stays inside.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.restore();
}

void paintBox(QPainter& painter, const QRectF& box, const QWidget* context, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.isValid() ? fill
                                    : ZunoContextExtension::colorScheme(context).surfaceContainerHighest());
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.restore();
    // The outline comes after the fill, which would otherwise cover it.
    paintBorder(painter, box, context);
}

QFont font(const QWidget* context, double size, int weight) {
    const ZunoTextStyle style =
        ZunoContextExtension::textTheme(context).bodySmall.withSize(size).withWeight(weight);
    return ZunoContextExtension::font(context, style);
}

QColor primaryColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).primary;
}

QColor onSurfaceColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onSurface;
}

QColor onSurfaceVariantColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onSurfaceVariant;
}

QColor outlineColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).outline;
}

QColor errorColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).error;
}

QColor onErrorContainerColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onErrorContainer;
}

QColor whiteColor(const QWidget*) {
    return Qt::white;
}

}  // namespace AttachmentTileStyle
