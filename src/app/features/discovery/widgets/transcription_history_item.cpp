/*
 * Shows one transcription as a small bordered row. Its labels are filled once, in the constructor,
 * from a record the row keeps, so a changed record or a later `now` needs a new row. The buttons
 * read the kept record when pressed and report through signals; the row neither touches the
 * clipboard nor removes itself. applyTheme colours the children, while paintEvent draws the
 * background from the theme.
 */
#include "features/discovery/widgets/transcription_history_item.h"

#include "features/discovery/widgets/transcription_formats.h"

#include "shared/widgets/elided_label.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double kRadius = 10;
constexpr double kActionIconSize = 18;
constexpr double kFigureIconSize = 14;

}  // namespace

// `transcription` has been moved into the member before the body runs, so the body must read
// m_transcription and not the parameter.
TranscriptionHistoryItem::TranscriptionHistoryItem(TranscriptionModel transcription, Timestamp now,
                                                   QWidget* parent)
    : ZunoWidget(parent), m_transcription(std::move(transcription)) {
    setObjectName(QStringLiteral("historyItem_") + m_transcription.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    m_date = new QLabel(TranscriptionFormats::historyDate(m_transcription.createdAt, now), this);
    m_date->setTextFormat(Qt::PlainText);
    m_date->setObjectName(QStringLiteral("historyDate"));
    // The stretch gives the date the spare width and pushes the two buttons to the right edge.
    top->addWidget(m_date, 1);
    ZunoIconButton::Options copy;
    copy.icon = ZunoGlyph::copy;
    copy.iconSize = kActionIconSize;
    copy.padded = false;
    // Sends the full text, not the shortened preview that the row displays.
    copy.onPressed = [this] { Q_EMIT copyRequested(m_transcription.text); };
    m_copy = new ZunoIconButton(copy, this);
    m_copy->setObjectName(QStringLiteral("historyCopyButton"));
    m_copy->setToolTip(QStringLiteral("Copy text"));
    // The button has an icon and no text, so screen readers depend on this name.
    m_copy->setAccessibleName(QStringLiteral("Copy text"));
    top->addWidget(m_copy);
    ZunoIconButton::Options remove;
    remove.icon = ZunoGlyph::deleteOutline;
    remove.iconSize = kActionIconSize;
    remove.padded = false;
    remove.onPressed = [this] { Q_EMIT deleteRequested(m_transcription.id); };
    m_delete = new ZunoIconButton(remove, this);
    m_delete->setObjectName(QStringLiteral("historyDeleteButton"));
    m_delete->setToolTip(QStringLiteral("Delete transcription"));
    m_delete->setAccessibleName(QStringLiteral("Delete transcription"));
    top->addWidget(m_delete);
    column->addLayout(top);

    // Two limits apply in turn: the preview cuts the text to 100 code units plus "...", then the
    // label is given at most kTextLines lines.
    m_text = new ElidedLabel(TranscriptionFormats::preview(m_transcription.text), kTextLines, this);
    m_text->setObjectName(QStringLiteral("historyText"));
    column->addWidget(m_text);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    // Adds an icon with its label and records both in the lists applyTheme walks; a figure added
    // without this helper would stay unstyled. The additional 12 pixels set one figure apart from
    // the next.
    const auto addFigure = [this, figures](ZunoGlyph glyph, const QString& text, const char* name) {
        auto* icon = ZunoSVGIcon::passive(glyph, kFigureIconSize, this);
        figures->addWidget(icon);
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QString::fromLatin1(name));
        figures->addWidget(label);
        figures->addSpacing(12);
        m_figureIcons.append(icon);
        m_figures.append(label);
    };
    addFigure(ZunoGlyph::schedule, TranscriptionFormats::duration(m_transcription.recordingDuration),
              "historyDuration");
    // The length is the figure stored in the record; it is not measured from the text here.
    addFigure(ZunoGlyph::textFields, QStringLiteral("%1 chars").arg(m_transcription.textLength),
              "historyLength");
    figures->addStretch();
    column->addLayout(figures);
    // Comes after all children exist, since applyTheme dereferences them. Called from the
    // constructor, it runs this class's version.
    applyTheme();
}

void TranscriptionHistoryItem::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    QColor dimmed = colors.onSurface;
    dimmed.setAlphaF(0.65f);
    styleLabel(m_date, ZunoContextExtension::font(this, texts.labelMedium), dimmed);
    styleLabel(m_text, ZunoContextExtension::font(this, texts.bodyMedium), colors.onSurface);
    for (QLabel* label : m_figures) {
        styleLabel(label, ZunoContextExtension::font(this, texts.labelSmall), dimmed);
    }
    for (ZunoSVGIcon* icon : m_figureIcons) {
        icon->setColor(dimmed);
    }
    m_copy->setIconColor(colors.onSurfaceVariant);
    m_delete->setIconColor(colors.error);
    // The border and fill are read from the theme in paintEvent, so they need a repaint of their
    // own.
    update();
}

void TranscriptionHistoryItem::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    QColor fill = colors.onSurface;
    // At 3% opacity the fill is a faint wash that lets the card behind show through.
    fill.setAlphaF(0.03f);
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1-pixel border inside the widget, as the pen is centred on
    // the path.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
