/*
 * Offers the privacy, date and sort choices as chips in two boxes and keeps no choice of its own.
 * A tap calls the cubit, and render() later copies the cubit's state back onto the chips, so a
 * chip shows what the cubit accepted and not merely what was tapped. ChatHistoryView::render()
 * triggers that step, as nothing here listens to the cubit. The constructor fills the lists of
 * chips, captions and boxes that render(), retranslate() and applyTheme() go through, so it builds
 * everything before calling them.
 */
#include "features/favorite/widgets/filter_and_sort_controls.h"

#include "features/favorite/cubit/chat_history_cubit.h"
#include "features/favorite/widgets/history_chip.h"
#include "features/favorite/widgets/sort_chip.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace {

// The order here is the order of the chips, and render() pairs entry i with chip i. The list is
// built on first use and shared from then on.
const QList<std::pair<ChatHistoryDateFilter, const char*>>& dateChipLabels() {
    static const QList<std::pair<ChatHistoryDateFilter, const char*>> labels = {
        {ChatHistoryDateFilter::all, "All Time"},         {ChatHistoryDateFilter::today, "Today"},
        {ChatHistoryDateFilter::yesterday, "Yesterday"},  {ChatHistoryDateFilter::thisWeek, "This Week"},
        {ChatHistoryDateFilter::thisMonth, "This Month"}, {ChatHistoryDateFilter::lastMonth, "Last Month"},
        {ChatHistoryDateFilter::older, "Older"},
    };
    return labels;
}

// The switch has no default, so a compiler can warn when a new criterion is not handled; a value
// outside the enum ends in an empty label.
QString sortChipLabel(ChatHistorySortCriteria criteria, const AppLocalizations& texts) {
    switch (criteria) {
        case ChatHistorySortCriteria::name:
            return texts.nameLabel();
        case ChatHistorySortCriteria::updatedAt:
            return texts.updatedLabel();
        case ChatHistorySortCriteria::createdAt:
            return texts.createdLabel();
        case ChatHistorySortCriteria::messageCount:
            return texts.messagesLabel();
    }
    return {};
}

// A row of chips that scrolls sideways, also under a vertical wheel.
class ChipStrip : public QScrollArea {
public:
    explicit ChipStrip(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the content grow to the width of the strip, which gives the stretch from finish()
        // room to push the chips to the left.
        setWidgetResizable(true);
        setFixedHeight(34);
        auto* content = new QWidget(this);
        content->setAttribute(Qt::WA_TranslucentBackground);
        m_row = new QHBoxLayout(content);
        m_row->setContentsMargins(0, 1, 0, 1);
        m_row->setSpacing(6);
        setWidget(content);
        // Has to follow setWidget(), which turns automatic filling on for the content; otherwise
        // the strip would cover the colour of the box behind it.
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // Only lays out its chips, which take the focus themselves; it scrolls to the focused one.
        setFocusPolicy(Qt::NoFocus);
    }
    void add(QWidget* chip) { m_row->addWidget(chip); }
    // Call once after the last add(): a chip added later would land to the right of the stretch.
    void finish() { m_row->addStretch(1); }

protected:
    // Moves the strip by the wheel delta, preferring the vertical one. With the bar at 200, a
    // delta of 120 brings it to 80 and a delta of -120 to 320, or to the nearest end of the range,
    // as QScrollBar clamps the value.
    void wheelEvent(QWheelEvent* event) override {
        QScrollBar* bar = horizontalScrollBar();
        const int step = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        // When all chips fit there is nothing to scroll, so the event is ignored and passes to the
        // parent widget, which lets the page behind scroll.
        if (bar->maximum() == 0 || step == 0) {
            event->ignore();
            return;
        }
        bar->setValue(bar->value() - step);
        event->accept();
    }

private:
    QHBoxLayout* m_row = nullptr;
};

}  // namespace

FilterAndSortControls::FilterAndSortControls(std::shared_ptr<ChatHistoryCubit> cubit, QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)) {
    setObjectName(QStringLiteral("filterAndSortControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Adds an icon and a text to the given row and records both, since applyTheme() colours only
    // what is in these two lists.
    const auto caption = [this](ZunoGlyph glyph, const char* text, QHBoxLayout* row) {
        auto* icon = ZunoSVGIcon::passive(glyph, 16, this);
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("controlsCaption"));
        m_icons.append(icon);
        m_captions.append(label);
        row->addWidget(icon);
        row->addWidget(label);
    };

    auto* filters = new QWidget(this);
    auto* filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(12, 10, 12, 10);
    filterColumn->setSpacing(8);
    auto* privacyRow = new QHBoxLayout;
    privacyRow->setSpacing(8);
    caption(ZunoGlyph::filter, "Privacy:", privacyRow);
    HistoryChip::Options privateChip;
    privateChip.objectName = QStringLiteral("privateChip");
    privateChip.icon = ZunoGlyph::lock;
    // Reads the state at the moment of the tap, flips its own flag and passes the other one on
    // unchanged. With private and public both shown, a tap here asks for public only.
    privateChip.onTap = [this] {
        const ChatHistoryState& state = m_cubit->state();
        m_cubit->filterByPrivacy(!state.showPrivateChats, state.showPublicChats);
    };
    m_privateChip = new HistoryChip(privateChip, filters);
    HistoryChip::Options publicChip;
    publicChip.objectName = QStringLiteral("publicChip");
    publicChip.icon = ZunoGlyph::lockOpen;
    publicChip.onTap = [this] {
        const ChatHistoryState& state = m_cubit->state();
        m_cubit->filterByPrivacy(state.showPrivateChats, !state.showPublicChats);
    };
    m_publicChip = new HistoryChip(publicChip, filters);
    privacyRow->addWidget(m_privateChip);
    privacyRow->addWidget(m_publicChip);
    privacyRow->addStretch(1);
    filterColumn->addLayout(privacyRow);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    caption(ZunoGlyph::calendar, "Date:", dateRow);
    auto* dates = new ChipStrip(filters);
    dates->setObjectName(QStringLiteral("dateChips"));
    for (const auto& [filter, label] : dateChipLabels()) {
        HistoryChip::Options options;
        options.objectName = QStringLiteral("dateChip_") + toString(filter);
        options.label = QString::fromLatin1(label);
        // The init-capture copies the value, because a structured binding cannot be captured
        // directly before C++20. Tapping the date that is already active does nothing, so the
        // cubit is not asked to filter again.
        options.onTap = [this, filter = filter] {
            if (m_cubit->state().dateFilter != filter) {
                m_cubit->filterByDate(filter);
            }
        };
        auto* chip = new HistoryChip(options);
        m_dateChips.append(chip);
        dates->add(chip);
    }
    dates->finish();
    dateRow->addWidget(dates, 1);
    filterColumn->addLayout(dateRow);
    column->addWidget(box(filters));

    auto* sorting = new QWidget(this);
    auto* sortRow = new QHBoxLayout(sorting);
    sortRow->setContentsMargins(12, 8, 12, 8);
    sortRow->setSpacing(8);
    caption(ZunoGlyph::sort, "Sort by:", sortRow);
    auto* sorts = new ChipStrip(sorting);
    sorts->setObjectName(QStringLiteral("sortChips"));
    const ChatHistoryState& state = m_cubit->state();
    for (const ChatHistorySortCriteria criteria :
         {ChatHistorySortCriteria::name, ChatHistorySortCriteria::updatedAt,
          ChatHistorySortCriteria::createdAt, ChatHistorySortCriteria::messageCount}) {
        // Starts without a label; retranslate() supplies it from the chip's criterion. The chip
        // itself passes the direction to the callback, and the lambda only hands it on.
        auto* chip = new SortChip(QString(), criteria, state.sortCriteria, state.sortAscending,
                                  [this](ChatHistorySortCriteria chosen, bool ascending) {
                                      m_cubit->sortChatHistories(chosen, ascending);
                                  });
        m_sortChips.append(chip);
        sorts->add(chip);
    }
    sorts->finish();
    sortRow->addWidget(sorts, 1);
    HistoryChip::Options reset;
    reset.objectName = QStringLiteral("resetFiltersButton");
    reset.icon = ZunoGlyph::clearAll;
    reset.onTap = [this] { m_cubit->clearAllFilters(); };
    m_reset = new HistoryChip(reset, sorting);
    sortRow->addWidget(m_reset);
    column->addWidget(box(sorting));

    // Set up only now, because retranslate() touches the privacy, sort and reset chips and they
    // must all exist.
    new LocalizationWatch(this, [this] { retranslate(); });
    render();
    applyTheme();
}

void FilterAndSortControls::retranslate() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_privateChip->setLabel(texts.privateKey());
    m_publicChip->setLabel(texts.publicKey());
    for (SortChip* chip : m_sortChips) {
        chip->setLabel(sortChipLabel(chip->criteria(), texts));
    }
    m_reset->setLabel(texts.resetButton());
}

// Gives the widget the object name that the style sheet in applyTheme() selects by and records it
// for restyling. It returns the same widget, so the call fits inside addWidget().
QWidget* FilterAndSortControls::box(QWidget* content) {
    content->setObjectName(QStringLiteral("controlsBox"));
    content->setAttribute(Qt::WA_StyledBackground);
    m_boxes.append(content);
    return content;
}

void FilterAndSortControls::render() {
    const ChatHistoryState& state = m_cubit->state();
    m_privateChip->setState(state.showPrivateChats);
    m_publicChip->setState(state.showPublicChats);
    for (qsizetype i = 0; i < m_dateChips.size(); ++i) {
        // Relies on m_dateChips having been filled from dateChipLabels() in the same order; an
        // insertion in just one of them would light the wrong chip.
        m_dateChips.at(i)->setState(dateChipLabels().at(i).first == state.dateFilter);
    }
    for (SortChip* chip : m_sortChips) {
        chip->setCurrent(state.sortCriteria, state.sortAscending);
    }
    // The reset chip shows as soon as anything differs from the defaults: no query, both privacy
    // flags on, all dates, and sorting by updatedAt in descending order. Sorting by name alone is
    // therefore enough to bring it up, though it hides no chat.
    const bool changed = !state.searchQuery.isEmpty() || !state.showPrivateChats || !state.showPublicChats ||
                         state.dateFilter != ChatHistoryDateFilter::all ||
                         state.sortCriteria != ChatHistorySortCriteria::updatedAt || state.sortAscending;
    m_reset->setVisible(changed);
}

void FilterAndSortControls::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QFont font =
        ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelMedium.withWeight(600));
    for (QLabel* label : m_captions) {
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name(QColor::HexArgb)));
    }
    for (ZunoSVGIcon* icon : m_icons) {
        icon->setColor(scheme.onSurfaceVariant);
    }
    for (QWidget* box : m_boxes) {
        // The selector limits the fill and border to the box itself; a bare rule without it would
        // also apply to the captions and chips inside.
        box->setStyleSheet(
            QStringLiteral(
                "QWidget#controlsBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                .arg(scheme.surfaceVariant.name(QColor::HexArgb),
                     scheme.outlineVariant.name(QColor::HexArgb)));
    }
}
