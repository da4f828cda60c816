/*
 * Builds a fixed-height bar with a caption, a sideways scrolling row of chips and a clear button,
 * and keeps it in step with a selection held by its owner. A click on a chip or on the clear
 * button only emits filterChanged; the bar's own state changes when the owner answers with
 * setSelectedFilters, which updates the chips, the clear button and the copy in m_filters.
 */
#include "features/home/widgets/models/output_modality_filter_bar.h"

#include "features/home/widgets/models/clear_filters_button.h"
#include "features/home/widgets/models/filter_chip.h"

#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace {

constexpr int kFilterBarHeight = 48;
constexpr int kFilterBarLabelGap = 12;
constexpr int kFilterBarChipSpacing = 8;
// Gives the order of the chips from left to right. A kind left out here gets no chip, yet the
// clear button still reports it if the owner has selected it.
constexpr std::array kFilterBarKinds{OutputModality::text,  OutputModality::image, OutputModality::audio,
                                     OutputModality::video, OutputModality::code,  OutputModality::document};

}  // namespace

OutputModalityFilterBar::OutputModalityFilterBar(QWidget* parent)
    : ZunoWidget(parent),
      m_caption(new QLabel(QStringLiteral("Filter:"), this)),
      m_clearButton(new ClearFiltersButton(this)) {
    setObjectName(QStringLiteral("outputModalityFilterBar"));
    setFixedHeight(kFilterBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kFilterBarLabelGap);

    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setObjectName(QStringLiteral("filterBarLabel"));
    layout->addWidget(m_caption);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("filterChipScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* row = new QWidget(scroll);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(kFilterBarChipSpacing);
    for (OutputModality kind : kFilterBarKinds) {
        auto* chip = new FilterChip(kind, false, row);
        connect(chip, &FilterChip::selectionRequested, this,
                [this, kind](bool selected) { Q_EMIT filterChanged(kind, selected); });
        rowLayout->addWidget(chip);
        m_chips.append(chip);
    }
    // The row is stretched to the viewport when there is room to spare; this takes up the surplus
    // so the chips stay packed at the leading end.
    rowLayout->addStretch();
    scroll->setWidget(row);
    // The scroll area makes its widget fill its background; the chips sit on the sheet's own.
    row->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    m_clearButton->setVisible(false);
    layout->addWidget(m_clearButton);
    connect(m_clearButton, &ClearFiltersButton::clicked, this, [this] {
        // Iterates over a copy because a receiver may call setSelectedFilters during the emit and
        // so replace m_filters. With text and image selected, image is still reported after the
        // owner has already dropped text.
        const QList<OutputModality> selected = m_filters;
        for (OutputModality kind : selected) {
            Q_EMIT filterChanged(kind, false);
        }
    });
}

// Replaces the whole set: a chip whose kind is not in the list is deselected. It emits no
// filterChanged itself, so an owner can call it from its handler.
void OutputModalityFilterBar::setSelectedFilters(const QList<OutputModality>& filters) {
    m_filters = filters;
    for (FilterChip* chip : m_chips) {
        chip->setSelected(filters.contains(chip->modality()));
    }
    m_clearButton->setVisible(!filters.isEmpty());
}

void OutputModalityFilterBar::applyTheme() {
    m_caption->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelLarge));
    // The sheet is hosted outside the themed root, so the caption takes its colour from the theme itself.
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::WindowText, ZunoContextExtension::colorScheme(this).onPrimary);
    m_caption->setPalette(captionPalette);
    ZunoWidget::applyTheme();
}
