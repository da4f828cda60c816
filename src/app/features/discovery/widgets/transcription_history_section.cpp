/*
 * Shows a header and beneath it a spinner, an empty state or the rows of the newest records. The
 * constructor creates these parts once, and render switches their visibility. Rows are rebuilt
 * when the shown records or their date texts differ from those kept in m_shown and m_shownDates.
 * Signals from the rows are passed on as the section's own, and a row disappears when a later
 * render brings a list without it.
 */
#include "features/discovery/widgets/transcription_history_section.h"

#include "features/discovery/widgets/transcription_formats.h"
#include "features/discovery/widgets/transcription_history_item.h"

#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_button.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double kEmptyIconSize = 40;

}  // namespace

TranscriptionHistorySection::TranscriptionHistorySection(QWidget* parent) : TranscriptionCardFrame(parent) {
    setObjectName(QStringLiteral("historySection"));

    auto* header = new QHBoxLayout;
    m_title = new QLabel(QStringLiteral("Transcription History"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("historyTitle"));
    header->addWidget(m_title, 1);
    m_clearAll = new ZunoTextButton(
        QStringLiteral("Clear All"), [this] { Q_EMIT clearAllRequested(); }, this);
    m_clearAll->setObjectName(QStringLiteral("historyClearAllButton"));
    // Hidden until render sees a non-empty history, so there is nothing to clear before then.
    m_clearAll->setVisible(false);
    header->addWidget(m_clearAll);
    column()->addLayout(header);

    m_loading = new ZunoLoading(std::nullopt, this);
    m_loading->setObjectName(QStringLiteral("historyLoading"));
    m_loading->setVisible(false);
    column()->addWidget(m_loading, 0, Qt::AlignHCenter);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 12, 0, 12);
    empty->setSpacing(6);
    m_emptyIcon = ZunoSVGIcon::passive(ZunoGlyph::history, kEmptyIconSize, m_empty);
    empty->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel(QStringLiteral("No transcriptions yet"), m_empty);
    m_emptyTitle->setTextFormat(Qt::PlainText);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyTitle);
    m_emptyHint = new QLabel(QStringLiteral("Start recording to create your first transcription"), m_empty);
    m_emptyHint->setTextFormat(Qt::PlainText);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    empty->addWidget(m_emptyHint);
    column()->addWidget(m_empty);

    // The rows have a container of their own, so they can be hidden together and cleared without
    // touching the header or the other states.
    m_items = new QWidget(this);
    m_items->setObjectName(QStringLiteral("historyItems"));
    auto* items = new QVBoxLayout(m_items);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(8);
    column()->addWidget(m_items);
    applyTheme();
}

// "Clear All" follows the history alone, while the three states below also depend on loading. With
// three records and isLoading true, the button and the spinner show and the rows are hidden.
void TranscriptionHistorySection::render(const QList<TranscriptionModel>& history, bool isLoading,
                                         Timestamp now) {
    m_clearAll->setVisible(!history.isEmpty());
    m_loading->setVisible(isLoading);
    m_empty->setVisible(!isLoading && history.isEmpty());
    m_items->setVisible(!isLoading && !history.isEmpty());
    // Takes the front of the list, so the newest records show only if the caller keeps the
    // newest-first order. A shorter list is taken whole.
    const QList<TranscriptionModel> shown = history.mid(0, kShownRecords);
    QStringList dates;
    for (const TranscriptionModel& record : shown) {
        dates.append(TranscriptionFormats::historyDate(record.createdAt, now));
    }
    // The dates are compared as text because a row's date is fixed when it is built: the same
    // record can pass from "Today" to "Yesterday" between two calls. When neither list changed,
    // the existing rows stay.
    if (shown != m_shown || dates != m_shownDates) {
        m_shown = shown;
        m_shownDates = dates;
        rebuildItems(shown, now);
    }
}

QStringList TranscriptionHistorySection::shownIds() const {
    QStringList ids;
    // isVisibleTo ignores whether the section itself is on screen. isVisible would give no ids
    // whenever a parent is hidden, for example on another tab.
    if (m_items->isVisibleTo(this)) {
        for (const TranscriptionModel& record : m_shown) {
            ids.append(record.id);
        }
    }
    return ids;
}

void TranscriptionHistorySection::rebuildItems(const QList<TranscriptionModel>& shown, Timestamp now) {
    // The cast holds because the constructor gives m_items a QVBoxLayout; a different layout type
    // there must be changed here too.
    auto* items = static_cast<QVBoxLayout*>(m_items->layout());
    // takeAt hands over the layout item, which does not own its widget, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = items->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TranscriptionModel& record : shown) {
        auto* item = new TranscriptionHistoryItem(record, now, m_items);
        // Connects signal to signal, so the row's argument, the full text or the id, goes on
        // unchanged.
        connect(item, &TranscriptionHistoryItem::copyRequested, this,
                &TranscriptionHistorySection::copyRequested);
        connect(item, &TranscriptionHistoryItem::deleteRequested, this,
                &TranscriptionHistorySection::deleteRequested);
        items->addWidget(item);
    }
}

// The rows are left out here because they style themselves in their own applyTheme.
void TranscriptionHistorySection::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    QColor dimmed = colors.onSurface;
    dimmed.setAlphaF(0.6f);
    styleLabel(m_title, ZunoContextExtension::font(this, texts.titleMedium.withWeight(QFont::DemiBold)),
               colors.onSurface);
    styleLabel(m_emptyTitle, ZunoContextExtension::font(this, texts.bodyLarge), dimmed);
    styleLabel(m_emptyHint, ZunoContextExtension::font(this, texts.bodySmall), dimmed);
    m_emptyIcon->setColor(dimmed);
    m_clearAll->setColor(colors.error);
    update();
}
