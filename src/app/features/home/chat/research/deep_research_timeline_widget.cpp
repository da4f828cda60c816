/*
 * Shows a research run as a card with a header, a strip of step tiles and the details of the
 * selected step. processMessages() turns the messages into m_steps and picks m_selected, and
 * render() builds the parts from those two. A tap runs through selectStep() to renderSelection(),
 * which rebuilds header and details but keeps the strip and its scroll position. setRun() does the
 * full round for a changed run and then scrolls to the selected step. Tile i in m_tiles always
 * stands for step i, so steps and tiles have to be rebuilt together.
 */
#include "features/home/chat/research/deep_research_timeline_widget.h"

#include "features/home/chat/research/clamped_text_view.h"
#include "features/home/chat/research/research_label.h"
#include "features/home/chat/research/research_tap_area.h"
#include "features/home/chat/research/research_vocabulary.h"
#include "platform/time/clock.h"
#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kTimelineTileGap = 6;
constexpr int kTimelineStripMargin = 12;
constexpr int kTimelineCircle = 40;
constexpr double kTimelineRadius = 16;

// The round marker of one step: a filled circle holding either an icon or, while the step is
// loading, a spinner in its place.
class ResearchTimelineCircle final : public QWidget {
public:
    explicit ResearchTimelineCircle(QWidget* parent) : QWidget(parent) {
        // The extra 8 pixels leave 4 on each side for the glow: the circle's radius of 20 plus 4
        // rings makes 24, half of 48.
        setFixedSize(kTimelineCircle + 8, kTimelineCircle + 8);
        m_spinner = new ZunoLoading(10, this);
        // No layout manages the spinner, so it is centred by hand, once, which holds because the
        // circle's size is fixed.
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        m_spinner->hide();
    }

    void setLook(QColor fill, QColor border, double borderWidth, bool glow, ZunoGlyph icon, QColor iconColor,
                 bool spinning) {
        m_fill = fill;
        m_border = border;
        m_borderWidth = borderWidth;
        m_glow = glow;
        m_icon = icon;
        m_iconColor = iconColor;
        m_spinner->setColor(iconColor);
        m_spinner->setVisible(spinning);
        update();
    }
    // isVisibleTo() answers for the spinner's own state, so the result is right even while the
    // card itself is not on screen yet.
    bool isSpinning() const { return m_spinner->isVisibleTo(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const double radius = kTimelineCircle / 2.0;
        if (m_glow) {
            // Drawn from the largest disc to the smallest, with opacity rising inwards: ring 4 has
            // radius 24 and 0.06, ring 1 has radius 21 and 0.24. The discs overlap, so the glow
            // thickens towards the circle.
            for (int ring = 4; ring >= 1; --ring) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(withOpacity(m_border, 0.06 * (5 - ring)));
                painter.drawEllipse(centre, radius + ring, radius + ring);
            }
        }
        painter.setPen(QPen(m_border, m_borderWidth));
        painter.setBrush(m_fill);
        // A pen straddles the outline it draws. Taking off half the border keeps the outer edge at
        // radius 20: a border of 2 is drawn at radius 19.
        painter.drawEllipse(centre, radius - m_borderWidth / 2, radius - m_borderWidth / 2);
        if (!isSpinning()) {
            ZunoGlyphs::paint(painter, m_icon, QRectF(centre.x() - 10, centre.y() - 10, 20, 20), m_iconColor);
        }
    }

private:
    ZunoLoading* m_spinner;
    QColor m_fill = Qt::transparent;
    QColor m_border;
    double m_borderWidth = 1;
    bool m_glow = false;
    ZunoGlyph m_icon = ZunoGlyph::science;
    QColor m_iconColor;
};

// Lays its chips out in rows, starting a new row where the next chip would not fit.
class ResearchChipFlow final : public QWidget {
public:
    explicit ResearchChipFlow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void addChip(QWidget* chip) {
        // The chip is not shown explicitly, so it appears together with the flow; chips are
        // therefore added before the flow is first shown.
        chip->setParent(this);
        m_chips.append(chip);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Measures when `place` is false and also sets geometry when it is true, so the height
    // reported and the rows placed follow the same breaks.
    int arrange(int width, bool place) const {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget* chip : m_chips) {
            const QSize size = chip->sizeHint();
            // The x > 0 test keeps a chip wider than the row from leaving an empty row above it.
            // At width 200, chips of 90 and 80 end at 176; a third of 70 would start at 182 and
            // reach 252, so it opens a new row.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + 6;
                rowHeight = 0;
            }
            if (place) {
                chip->setGeometry(x, y, std::min(size.width(), width), size.height());
            }
            x += size.width() + 6;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }

    QList<QWidget*> m_chips;
};

// An absent or null value gives nullopt, which makes the caller leave the chip out. Whole numbers
// come out without decimals, so 3 reads "3".
std::optional<QString> chipValueText(const QJsonObject& metadata, QStringView key) {
    const QJsonValue value = metadata.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// Builds the icon and label pairs in a fixed order. buildDetails() draws them and
// metadataChipLabels() returns just their labels, so both see the same chips.
QList<std::pair<ZunoGlyph, QString>> researchMetadataChips(const QJsonObject& metadata) {
    QList<std::pair<ZunoGlyph, QString>> chips;
    if (const auto iteration = chipValueText(metadata, u"iteration")) {
        chips.append({ZunoGlyph::loop, QStringLiteral("Iteration ") + *iteration});
    }
    // "current_confidence" wins as soon as the key exists. If its value is not a number, there is
    // no confidence chip, even when "confidence" holds one.
    const QJsonValue confidence = metadata.contains(u"current_confidence")
                                      ? metadata.value(u"current_confidence")
                                      : metadata.value(u"confidence");
    if (confidence.isDouble()) {
        // The value is treated as a fraction: 0.875 reads "Confidence: 87.5%".
        chips.append({ZunoGlyph::insights,
                      QStringLiteral("Confidence: %1%").arg(confidence.toDouble() * 100, 0, 'f', 1)});
    }
    if (const auto sources = chipValueText(metadata, u"total_sources")) {
        chips.append({ZunoGlyph::textSnippet, *sources + QStringLiteral(" sources")});
    }
    if (const auto complexity = chipValueText(metadata, u"complexity_level")) {
        chips.append({ZunoGlyph::layers, QStringLiteral("Complexity: ") + *complexity});
    }
    if (const auto step = chipValueText(metadata, u"step")) {
        chips.append({ZunoGlyph::numberedList, QStringLiteral("Step ") + *step});
    }
    return chips;
}

}  // namespace

DeepResearchTimelineWidget::DeepResearchTimelineWidget(QList<UnifiedChatMessageModel> messages,
                                                       UnifiedChatMessageModel currentMessage, Clock* clock,
                                                       QWidget* parent)
    : ZunoWidget(parent),
      m_messages(std::move(messages)),
      m_current(std::move(currentMessage)),
      m_clock(clock) {
    setObjectName(QStringLiteral("deepResearchTimeline"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The constructor's parameter hides the method of the same name, hence `this->`; the method
    // falls back to the system clock when none was given. The callback maps elapsed time to an
    // eased position: from 0 to 200, a quarter of the duration gives 0.0625, or 12.5, rounded to
    // 13.
    m_scroll = std::make_unique<FrameTicker>(this->clock(), [this](std::chrono::milliseconds elapsed, auto) {
        const double t = std::min(1.0, double(elapsed.count()) / double(kScrollDuration.count()));
        const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
        // Read anew on each tick, because render() may have replaced the strip or, for an empty
        // run, left none.
        if (m_strip) {
            m_strip->horizontalScrollBar()->setValue(
                int(std::lround(m_scrollStart + (m_scrollTarget - m_scrollStart) * eased)));
        }
        if (t >= 1) {
            m_scroll->stop();
        }
    });
    // The column has to exist before render() adds the parts to it, and processMessages() has to
    // fill the steps before render() reads them.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 16, 0, 16);
    m_column->setSpacing(12);
    processMessages();
    render();
}

DeepResearchTimelineWidget::~DeepResearchTimelineWidget() = default;

Clock& DeepResearchTimelineWidget::clock() const {
    return m_clock ? *m_clock : Clock::system();
}

void DeepResearchTimelineWidget::setRun(QList<UnifiedChatMessageModel> messages,
                                        UnifiedChatMessageModel currentMessage) {
    // Compared before the moves below overwrite the old values. When the message count and the
    // current message are the same, the card is not rebuilt, so a step the user tapped and the
    // scroll position survive a repeated call.
    const bool changed = messages.size() != m_messages.size() || !(currentMessage == m_current);
    m_messages = std::move(messages);
    m_current = std::move(currentMessage);
    if (!changed) {
        return;
    }
    processMessages();
    render();
    // Comes after render(), as the scroll has to act on the new strip, which starts at offset 0.
    scrollToCurrentStep();
}

void DeepResearchTimelineWidget::processMessages() {
    m_steps.clear();
    int matched = -1;
    for (const UnifiedChatMessageModel& message : m_messages) {
        if (!ResearchVocabulary::isResearchEvent(message.metadata)) {
            continue;
        }
        // Steps are numbered without the skipped messages. If messages 0 and 2 are research events
        // and message 2 is the current one, it becomes step 1. Should several messages equal the
        // current one, the last of them wins.
        m_steps.append(ResearchStep::fromMessage(message));
        if (message == m_current) {
            matched = int(m_steps.size()) - 1;
        }
    }
    // Without a match the last step is selected. With no steps at all the result is 0, which is no
    // valid index then; render() returns before anything uses it.
    m_selected = matched >= 0 ? matched : std::max(0, int(m_steps.size()) - 1);
}

void DeepResearchTimelineWidget::scrollToCurrentStep() {
    if (!m_strip) {
        return;
    }
    m_scrollStart = stripScrollOffset();
    // The scroll bar clamps values to its range, so for the last steps the strip stops at its end.
    m_scrollTarget = m_selected * kTileWidth;
    m_scroll->start();
}

int DeepResearchTimelineWidget::stripScrollOffset() const {
    return m_strip ? m_strip->horizontalScrollBar()->value() : 0;
}

void DeepResearchTimelineWidget::selectStep(int index) {
    // Also guarantees renderSelection() that there are steps, and with them a header and details
    // to replace.
    if (index < 0 || index >= m_steps.size()) {
        return;
    }
    m_selected = index;
    renderSelection();
}

QString DeepResearchTimelineWidget::formatTime(const Timestamp& timestamp) {
    return timestamp.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

QStringList DeepResearchTimelineWidget::metadataChipLabels(const QJsonObject& metadata) {
    QStringList labels;
    for (const auto& chip : researchMetadataChips(metadata)) {
        labels.append(chip.second);
    }
    return labels;
}

void DeepResearchTimelineWidget::applyTheme() {
    // Showing the rebuilt parts polishes this widget again, which lands here.
    if (!m_rendering) {
        render();
    }
}

void DeepResearchTimelineWidget::render() {
    // Restored on each way out, including the early return for an empty run, so later theme
    // changes still reach render().
    const QScopedValueRollback rendering(m_rendering, true);
    for (QWidget* part : {m_header, static_cast<QWidget*>(m_strip), m_divider, m_details}) {
        if (part) {
            // hide() takes the old part out of view and out of the layout's space at once.
            // deleteLater() waits for the event loop, so a part that is still handling an event is
            // not destroyed under it.
            part->hide();
            part->deleteLater();
        }
    }
    // Cleared before the early return, since the scroll callback and scrollToCurrentStep() test
    // m_strip and must not find a widget that is about to be deleted.
    m_header = nullptr;
    m_strip = nullptr;
    m_divider = nullptr;
    m_details = nullptr;
    m_tiles.clear();
    setVisible(!m_steps.isEmpty());
    if (m_steps.isEmpty()) {
        // Sets the minimum and the maximum height to 0, so an empty run takes no space. Both have
        // to be lifted again below once steps arrive.
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    m_header = buildHeader();
    m_column->addWidget(m_header);
    m_strip = buildStrip();
    m_column->addWidget(m_strip);
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    // A plain widget does not paint its palette's Window colour by itself; the auto fill makes the
    // divider line visible.
    m_divider->setAutoFillBackground(true);
    QPalette palette = m_divider->palette();
    palette.setColor(QPalette::Window, withOpacity(ZunoContextExtension::colorScheme(this).primary, 0.1));
    m_divider->setPalette(palette);
    m_column->addWidget(m_divider);
    m_details = buildDetails();
    m_column->addWidget(m_details);
    // buildStrip() creates the tiles without their selection colours, so this call must follow it.
    styleTiles();
    update();
}

// Swaps header and details in place and leaves the strip alone. The tap that leads here comes from
// a tile of that strip, which therefore stays alive during its own callback. It needs the parts
// render() built.
void DeepResearchTimelineWidget::renderSelection() {
    for (QWidget** part : {&m_header, &m_details}) {
        QWidget* old = *part;
        *part = part == &m_header ? buildHeader() : buildDetails();
        // replaceWidget() puts the new part where the old one was and hands back the old layout
        // item, which the caller has to delete. The old widget itself is not deleted with it.
        delete m_column->replaceWidget(old, *part);
        old->hide();
        old->deleteLater();
    }
    styleTiles();
}

QWidget* DeepResearchTimelineWidget::buildHeader() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    auto* badge = new ResearchTapArea(header, m_clock);
    // The badge is just a painted background, so it lets mouse events through. A corner of 18 on a
    // side of 36 makes it a circle, and margins of 8 leave the 20 pixels the icon takes.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setFixedSize(36, 36);
    badge->setLook(withOpacity(colors.primary, 0.15), Qt::transparent, 18);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 8, 8, 8);
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::science, 20, badge);
    icon->setColor(colors.primary);
    badgeRow->addWidget(icon);
    row->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(researchLabel(QStringLiteral("🔬 Deep Research in Progress"),
                                    ZunoContextExtension::font(this, text.titleSmall.withWeight(600)),
                                    colors.primary, header));
    QLabel* count =
        researchLabel(QStringLiteral("Step %1 of %2").arg(m_selected + 1).arg(m_steps.size()),
                      ZunoContextExtension::font(this, text.bodySmall), colors.onSurfaceVariant, header);
    count->setObjectName(QStringLiteral("timelineStepCount"));
    titles->addWidget(count);
    row->addLayout(titles, 1);
    // Follows the selected step, wherever it is in the run, unlike the tile spinner, which belongs
    // to the last step. Reading the step here requires a valid m_selected.
    if (m_steps.at(m_selected).isLoading) {
        auto* spinner = new ZunoLoading(10, header);
        spinner->setObjectName(QStringLiteral("timelineHeaderSpinner"));
        spinner->setColor(colors.primary);
        row->addWidget(spinner);
    }
    return header;
}

QScrollArea* DeepResearchTimelineWidget::buildStrip() {
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("timelineStrip"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(kStripHeight);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden bar still holds the offset, which the scroll animation sets and
    // stripScrollOffset() reads.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row of tiles a screen reader reads one by one; the row itself is no stop on the Tab way.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    const int tileHeight = kStripHeight;
    for (int index = 0; index < m_steps.size(); ++index) {
        auto* tile = new ResearchTapArea(strip, m_clock);
        tile->setObjectName(QStringLiteral("timelineTile"));
        // Tiles are placed by hand: tile 2 starts at 12 + 2 * (kTileWidth + 6), which is two tile
        // widths plus 24.
        tile->setGeometry(kTimelineStripMargin + index * (kTileWidth + kTimelineTileGap), 0, kTileWidth,
                          tileHeight);
        // The captured index stays right because a changed run gets a new strip along with its new
        // steps.
        tile->setOnTap([this, index] { selectStep(index); });
        tile->setAccessibleName(m_steps.at(index).title());
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(2, 0, 2, 0);
        column->setSpacing(0);
        auto* circle = new ResearchTimelineCircle(tile);
        circle->setObjectName(QStringLiteral("timelineCircle"));
        column->addWidget(circle, 0, Qt::AlignHCenter);
        auto* label = new ClampedTextView(2, tile);
        label->setObjectName(QStringLiteral("timelineTileLabel"));
        label->setAlignment(Qt::AlignHCenter);
        label->setTextFont(ZunoContextExtension::font(this, text.labelSmall));
        label->setText(m_steps.at(index).shortLabel());
        column->addWidget(label, 1);
        // Appended in step order. render() empties the list before it calls buildStrip(),
        // otherwise old tiles would shift the indices.
        m_tiles.append(tile);
    }
    const int count = int(m_steps.size());
    // The width must match the positions above, or the last tile could not be scrolled fully into
    // view. Three tiles take 24 for the margins, three tile widths and 12 for the two gaps.
    strip->setFixedSize(
        kTimelineStripMargin * 2 + count * kTileWidth + std::max(0, count - 1) * kTimelineTileGap,
        tileHeight);
    scroll->setWidget(strip);
    // setWidget makes the strip paint its own background; the card's tint shows through instead.
    strip->setAutoFillBackground(false);
    return scroll;
}

// Recolours the existing tiles from m_selected: the selected one is filled and glows, earlier ones
// carry a light fill, and later ones have an outline alone. It serves both a full render and a
// mere change of selection.
void DeepResearchTimelineWidget::styleTiles() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    for (int index = 0; index < m_tiles.size(); ++index) {
        QWidget* tile = m_tiles.at(index);
        const bool selected = index == m_selected;
        const bool earlier = index < m_selected;
        const ResearchStep& step = m_steps.at(index);
        // Limited to the last step, so an earlier step that is still marked as loading shows its
        // icon.
        const bool spinning = index == m_steps.size() - 1 && step.isLoading;
        tile->setProperty("selected", selected);
        // ResearchTimelineCircle has no Q_OBJECT, so findChild() cannot look for the class itself.
        // The cast relies on this object name being given to circles alone.
        auto* circle =
            static_cast<ResearchTimelineCircle*>(tile->findChild<QWidget*>(QStringLiteral("timelineCircle")));
        if (selected) {
            // The theme's primary is white on dark and black on light, so the icon takes the surface colour.
            circle->setLook(colors.primary, colors.primary, 2, true, step.icon(), colors.surface, spinning);
        } else if (earlier) {
            circle->setLook(withOpacity(colors.primary, 0.2), withOpacity(colors.primary, 0.4), 1, false,
                            step.icon(), colors.primary, spinning);
        } else {
            circle->setLook(Qt::transparent, withOpacity(colors.outline, 0.2), 1, false, step.icon(),
                            spinning ? colors.primary : colors.outline, spinning);
        }
        auto* label = tile->findChild<ClampedTextView*>(QStringLiteral("timelineTileLabel"));
        label->setTextFont(
            ZunoContextExtension::font(this, selected ? text.labelSmall.withWeight(600) : text.labelSmall));
        label->setTextColor(selected ? colors.primary : colors.onSurfaceVariant);
    }
}

QWidget* DeepResearchTimelineWidget::buildDetails() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* details = new QWidget(this);
    details->setObjectName(QStringLiteral("timelineDetails"));
    // Still returns a widget, because the callers put the result into the column whatever it
    // holds.
    if (m_selected < 0 || m_selected >= m_steps.size()) {
        return details;
    }
    const ResearchStep& step = m_steps.at(m_selected);
    const QColor tone = step.color(this);
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = ZunoSVGIcon::passive(step.icon(), 20, details);
    icon->setObjectName(QStringLiteral("timelineStepIcon"));
    icon->setColor(tone);
    row->addWidget(icon);
    QLabel* title = researchLabel(
        step.title(), ZunoContextExtension::font(this, text.bodyMedium.withWeight(600)), tone, details);
    title->setObjectName(QStringLiteral("timelineStepTitle"));
    row->addWidget(title, 1);
    QLabel* time =
        researchLabel(formatTime(step.timestamp), ZunoContextExtension::font(this, text.labelSmall),
                      colors.onSurfaceVariant, details);
    time->setObjectName(QStringLiteral("timelineStepTime"));
    row->addWidget(time);
    column->addLayout(row);
    // Serves as a rounded background; no tap handler is set on it.
    auto* box = new ResearchTapArea(details, m_clock);
    box->setLook(withOpacity(colors.onSurface, 0.05), Qt::transparent, 8);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    QLabel* content =
        researchLabel(step.content, ZunoContextExtension::font(this, text.bodySmall), colors.onSurface, box);
    content->setObjectName(QStringLiteral("timelineStepContent"));
    content->setWordWrap(true);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxColumn->addWidget(content);
    column->addWidget(box);
    const auto chips = researchMetadataChips(step.metadata);
    // Without chips no flow is added, which saves the column's spacing of 10 above an empty row.
    if (!chips.isEmpty()) {
        auto* flow = new ResearchChipFlow(details);
        flow->setObjectName(QStringLiteral("timelineChips"));
        for (const auto& [chipIcon, label] : chips) {
            // Made without a parent; addChip() below hands it to the flow, which then owns it.
            auto* chip = new ResearchTapArea(nullptr, m_clock);
            chip->setObjectName(QStringLiteral("timelineChip"));
            chip->setLook(withOpacity(colors.primary, 0.1), Qt::transparent, 6);
            auto* chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(8, 4, 8, 4);
            chipRow->setSpacing(4);
            auto* glyph = ZunoSVGIcon::passive(chipIcon, 14, chip);
            glyph->setColor(colors.primary);
            chipRow->addWidget(glyph);
            chipRow->addWidget(researchLabel(label, ZunoContextExtension::font(this, text.labelSmall),
                                             colors.primary, chip));
            flow->addChip(chip);
        }
        column->addWidget(flow);
    }
    return details;
}

void DeepResearchTimelineWidget::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    if (m_steps.isEmpty()) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the edges in by half a pixel centres the border, 1 pixel wide, on whole pixels, so it
    // stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient tint(box.topLeft(), box.bottomRight());
    tint.setColorAt(0, withOpacity(colors.primary, 0.1));
    tint.setColorAt(1, withOpacity(colors.secondary, 0.1));
    painter.setPen(QPen(withOpacity(colors.primary, 0.3), 1));
    // Two passes: the card colour gives the base, then the translucent gradient tints it from the
    // top left to the bottom right. The gradient alone would let what lies behind the card show
    // through.
    painter.setBrush(ZunoContextExtension::theme(this).cardColor);
    painter.drawRoundedRect(box, kTimelineRadius, kTimelineRadius);
    painter.setBrush(tint);
    painter.drawRoundedRect(box, kTimelineRadius, kTimelineRadius);
}
