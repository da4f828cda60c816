/*
 * Shows chosen snippets as removable chips that wrap over several rows. setChips rebuilds the
 * chips from ids and snippets, then applyTheme has each chip fit its text and fix its own width,
 * and flow places them by those widths; a resize repeats the last two steps. Positions are set by
 * hand, without a layout, so any change to a chip's width has to be followed by flow.
 */
#include "features/home/widgets/saved_snippet_chips.h"

#include "core/helpers/text_shortening.h"
#include "data/models/saved_message.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kSnippetChipRadius = 14;

/// One chip: the bookmark glyph, the snippet's text and a remove control.
class SnippetChip : public QWidget {
public:
    SnippetChip(const QString& text, std::function<void()> onRemove, QWidget* parent)
        : QWidget(parent), m_text(text) {
        setObjectName(QStringLiteral("savedSnippetChip"));
        setFixedHeight(SavedSnippetChips::kChipHeight);
        // The tooltip takes the text as passed in, before restyle turns its line breaks into
        // blanks and elides it to the chip's width.
        setToolTip(plainToolTip(text));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 8, 0);
        row->setSpacing(6);
        ZunoSVGIcon::Options glyph;
        glyph.size = 16;
        glyph.glyph = ZunoGlyph::bookmark;
        m_glyph = new ZunoSVGIcon(glyph, this);
        row->addWidget(m_glyph);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setObjectName(QStringLiteral("savedSnippetChipText"));
        row->addWidget(m_label);
        ZunoSVGIcon::Options close;
        close.size = 14;
        close.glyph = ZunoGlyph::close;
        close.cursor = Qt::PointingHandCursor;
        close.onTap = std::move(onRemove);
        m_close = new ZunoSVGIcon(close, this);
        m_close->setObjectName(QStringLiteral("savedSnippetChipRemove"));
        row->addWidget(m_close);
    }

    // Sets the font first and derives everything else from it: the text is elided to the room left
    // by the icons, and the chip then shrinks to what is shown. The label stays empty until this
    // has run.
    void restyle(int maxWidth) {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        const QFont font =
            ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelMedium);
        m_label->setFont(font);
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurface.name(QColor::HexArgb)));
        m_glyph->setColor(colors.primary);
        m_close->setColor(colors.onSurfaceVariant);
        const QFontMetrics metrics(font);
        // Margins, icons and gaps as set in the constructor, 60 px together; the two places must
        // change together.
        const int fixed = 10 + 16 + 6 + 6 + 14 + 8;
        // A maxWidth of 160 leaves 100 px for text. At 60 or less the text still gets 20 px, so
        // the chip may then be wider than maxWidth.
        const int room = qMax(20, maxWidth - fixed);
        // One line in the chip's height: the snippet's line breaks become blanks.
        const QString shown = metrics.elidedText(m_text.simplified(), Qt::ElideRight, room);
        m_label->setText(shown);
        // One pixel of slack beyond the measured advance.
        m_label->setFixedWidth(metrics.horizontalAdvance(shown) + 1);
        setFixedWidth(fixed + m_label->width());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colors.onSurface;
        fill.setAlphaF(0.08f);
        QColor border = colors.primary;
        border.setAlphaF(0.3f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSnippetChipRadius,
                                kSnippetChipRadius);
    }

private:
    QString m_text;
    ZunoSVGIcon* m_glyph = nullptr;
    QLabel* m_label = nullptr;
    ZunoSVGIcon* m_close = nullptr;
};

}  // namespace

// onRemove must hold a function, as the chips call it unchecked. Removing just reports the id; the
// chip stays until setChips is called without it.
SavedSnippetChips::SavedSnippetChips(std::function<void(const QString& id)> onRemove, QWidget* parent)
    : ZunoWidget(parent), m_onRemove(std::move(onRemove)) {
    setObjectName(QStringLiteral("savedSnippetChips"));
}

QString SavedSnippetChips::chipText(const QString& content) {
    // This cut counts characters and is what chipTexts reports; restyle may shorten the shown text
    // further to fit the width.
    return shortenToCharacters(content, kCharacters);
}

void SavedSnippetChips::setChips(const QStringList& ids, const QList<SavedMessage>& snippets) {
    qDeleteAll(m_chips);
    m_chips.clear();
    m_texts.clear();
    // Looking contents up by id lets the chips follow the order of ids, whatever the order of
    // snippets. Should two snippets share an id, the later one wins.
    QHash<QString, QString> contentById;
    for (const SavedMessage& snippet : snippets) {
        contentById.insert(snippet.id, snippet.content);
    }
    for (const QString& id : ids) {
        const auto found = contentById.constFind(id);
        if (found == contentById.constEnd()) {
            // An id whose snippet is not in the list gets no chip, so there can be fewer chips
            // than ids.
            continue;
        }
        const QString text = chipText(*found);
        auto* chip = new SnippetChip(
            text, [this, id] { m_onRemove(id); }, this);
        // A child added to a parent already on screen stays hidden until it is shown.
        chip->show();
        m_chips.append(chip);
        m_texts.append(text);
    }
    // The new chips have neither text nor position until this call.
    applyTheme();
}

QStringList SavedSnippetChips::chipTexts() const {
    return m_texts;
}

void SavedSnippetChips::applyTheme() {
    for (QWidget* chip : m_chips) {
        static_cast<SnippetChip*>(chip)->restyle(qMin(kMaxChipWidth, qMax(60, width())));
    }
    flow();
}

void SavedSnippetChips::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The width limit of a chip follows this widget's width, so texts are elided anew before the
    // chips are placed.
    applyTheme();
}

void SavedSnippetChips::flow() {
    int x = 0;
    int y = 0;
    for (QWidget* chip : m_chips) {
        // A chip that would cross the right edge starts a new row: at width 300, a second chip of
        // 180 after one of 180 moves down. The x > 0 test keeps a chip wider than the whole widget
        // from leaving an empty row above it.
        if (x > 0 && x + chip->width() > width()) {
            x = 0;
            y += kChipHeight + kSpacing;
        }
        chip->move(x, y);
        x += chip->width() + kSpacing;
    }
}
