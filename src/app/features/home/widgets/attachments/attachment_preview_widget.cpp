/*
 * Keeps a row of attachment cards in step with a list while cards animate in and out. Each entry
 * owns a transition and points to its card and the card's effect; one more transition drives the
 * strip as a whole, and applyProgress combines the two. setAttachments compares a new list with
 * the entries by id, while a tap on a card's remove control starts the exit first and reports the
 * removal later. Entries therefore outlive their attachments until dropEntry runs at the end of
 * the exit.
 */
#include "features/home/widgets/attachments/attachment_preview_widget.h"

#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/attachments/file_preview_card.h"
#include "features/home/widgets/attachments/image_preview_card.h"
#include "features/home/widgets/scale_fade_effect.h"
#include "features/home/widgets/transition_controller.h"
#include "platform/time/clock.h"
#include "shared/widgets/sideways_scroll_area.h"
#include "start/theme/layout_helper.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>

#include <algorithm>

namespace {

struct PreviewColumns {
    int columns;
    double ratio;
};

// The limits are exclusive: a window of 399 gets 2 columns, one of 400 gets 3.
PreviewColumns previewColumnsFor(double windowWidth) {
    if (windowWidth < 400) {
        return {2, 1.2};
    }
    if (windowWidth < 600) {
        return {3, 1.0};
    }
    if (windowWidth < 900) {
        return {4, 0.9};
    }
    return {5, 0.8};
}

struct GrowAndFade {
    double scale;
    double opacity;
};

// Turns linear progress into a scale from 0.8 to 1.0 and an opacity from 0 to 1. The elastic curve
// overshoots before it settles, so the scale briefly passes 1.0, while the opacity stays within
// its range.
GrowAndFade growAndFadeAt(double progress) {
    static const QEasingCurve fade(QEasingCurve::InOutCubic);
    static const QEasingCurve elastic = [] {
        QEasingCurve curve(QEasingCurve::OutElastic);
        curve.setAmplitude(1.0);
        curve.setPeriod(0.4);
        return curve;
    }();
    return {0.8 + 0.2 * elastic.valueForProgress(progress), fade.valueForProgress(progress)};
}

}  // namespace

// One card on screen. The id is the key for lookups, and the transition outlasts a card that is
// replaced because its attachment changed. The card and effect are plain pointers: the card
// belongs to the row widget and the effect to the card.
struct AttachmentPreviewWidget::Entry {
    QString id;
    AttachmentModel attachment;
    QWidget* card = nullptr;
    ScaleFadeEffect* effect = nullptr;
    std::unique_ptr<TransitionController> transition;
    bool leaving = false;
};

AttachmentPreviewWidget::AttachmentPreviewWidget(std::shared_ptr<FileAttachmentCubit> attachments,
                                                 Options options, QWidget* parent)
    : AttachmentPreviewWidget(std::move(attachments), std::move(options), Clock::system(), parent) {}

AttachmentPreviewWidget::AttachmentPreviewWidget(std::shared_ptr<FileAttachmentCubit> attachments,
                                                 Options options, Clock& clock, QWidget* parent)
    : QWidget(parent), m_attachments(std::move(attachments)), m_options(std::move(options)), m_clock(clock) {
    setObjectName(QStringLiteral("attachmentPreviewWidget"));
    setFixedHeight(m_options.maxHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(kInnerMargin, kInnerMargin, kInnerMargin, kInnerMargin);
    m_scroll = new SidewaysScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("attachmentPreviewScroll"));
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(kCardMargin, kCardMargin, kCardMargin, kCardMargin);
    // Two card margins make a gap of 12, the same gap imageCardWidth subtracts between columns.
    m_rowLayout->setSpacing(2 * kCardMargin);
    m_scroll->setWidget(m_row);
    // After setWidget, which turns the background filling on.
    m_row->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // Has to exist before the first createEntry call, because applyProgress reads the strip's
    // value for each card.
    m_stripTransition =
        std::make_unique<TransitionController>(m_clock, m_options.animationDuration, [this](double) {
            for (const std::unique_ptr<Entry>& entry : m_entries) {
                applyProgress(*entry);
            }
        });
    if (!m_options.attachments.isEmpty()) {
        m_stripTransition->forward();
    }

    // Read before any card is built, since buildCard passes the flag on. Without a cubit it stays
    // false.
    m_busy = pickerOpen();
    if (m_attachments) {
        connect(m_attachments.get(), &CubitBase::stateChanged, this, [this] { updateBusy(); });
    }
    for (const AttachmentModel& attachment : std::as_const(m_options.attachments)) {
        createEntry(attachment);
    }
    relayout();
}

AttachmentPreviewWidget::~AttachmentPreviewWidget() = default;

double AttachmentPreviewWidget::imageCardWidth(double windowWidth) {
    const PreviewColumns columns = previewColumnsFor(windowWidth);
    // The 24 equals the inner and card margins, 6 + 6, on both sides. A window of 500 has 3
    // columns, so a card gets (500 - 24 - 2 * 12) / 3, about 150.7.
    return (windowWidth - 24 - (columns.columns - 1) * 12) / columns.columns;
}

double AttachmentPreviewWidget::fileCardWidth(double windowWidth) {
    // At 360 an image card is 162 wide and a file card 162 / 1.2 = 135; at 1000 the ratio of 0.8
    // turns 185.6 into 232, so file cards are the wider ones there.
    return imageCardWidth(windowWidth) / previewColumnsFor(windowWidth).ratio;
}

// Works in steps whose order matters: start the exits, note the old order, move the wanted entries
// into a new vector, slot the leaving ones back in, and only then drive the strip and rebuild the
// row.
void AttachmentPreviewWidget::setAttachments(const QList<AttachmentModel>& attachments) {
    QStringList ids;
    for (const AttachmentModel& attachment : attachments) {
        ids.append(attachment.id);
    }
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        // Cards already leaving, such as those removed by a tap, are skipped so that their exit
        // does not start over.
        if (!entry->leaving && !ids.contains(entry->id)) {
            startExit(*entry);
        }
    }
    // The new list's order, with the cards on their way out kept after the card they followed.
    QStringList oldOrder;
    // Saved now because moving entries out below leaves null slots whose ids can no longer be
    // read.
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        oldOrder.append(entry->id);
    }
    std::vector<std::unique_ptr<Entry>> ordered;
    for (const AttachmentModel& attachment : attachments) {
        const auto found = std::find_if(
            m_entries.begin(), m_entries.end(),
            [&](const std::unique_ptr<Entry>& entry) { return entry && entry->id == attachment.id; });
        if (found == m_entries.end()) {
            // createEntry appends to m_entries, so the new entry is taken off the end again. That
            // keeps the vector's indexes matching oldOrder.
            createEntry(attachment);
            ordered.push_back(std::move(m_entries.back()));
            m_entries.pop_back();
            continue;
        }
        Entry& entry = **found;
        if (entry.attachment != attachment && !entry.leaving) {
            entry.attachment = attachment;
            // Deleting the card takes its effect along, and attachCard sets both pointers anew.
            // The transition is kept, so a changed attachment does not replay its entrance.
            delete entry.card;
            attachCard(entry);
        }
        ordered.push_back(std::move(*found));
    }
    // What is left in m_entries are the entries missing from the new list. With A, B, C shown and
    // A, C, D wanted, B follows A in the old order and the result is A, B, C, D. Going upwards
    // lets several leaving neighbours keep their order, as each finds its predecessor already
    // placed.
    for (qsizetype index = 0; index < qsizetype(m_entries.size()); ++index) {
        if (!m_entries[std::size_t(index)]) {
            continue;
        }
        const QString previous = index > 0 ? oldOrder.at(index - 1) : QString();
        const auto after =
            std::find_if(ordered.begin(), ordered.end(),
                         [&](const std::unique_ptr<Entry>& kept) { return kept->id == previous; });
        ordered.insert(after == ordered.end() ? ordered.begin() : after + 1,
                       std::move(m_entries[std::size_t(index)]));
    }
    m_entries = std::move(ordered);
    // Only a change between empty and not empty moves the strip; going from two attachments to one
    // does not. This waits until m_entries is whole again, because the strip's callback
    // dereferences every entry.
    if (m_options.attachments.isEmpty() != attachments.isEmpty()) {
        if (attachments.isEmpty()) {
            m_stripTransition->reverse();
        } else {
            m_stripTransition->forward();
        }
    }
    // Stored after the comparison above, which needs the previous list.
    m_options.attachments = attachments;
    relayout();
}

AttachmentPreviewWidget::Entry& AttachmentPreviewWidget::createEntry(const AttachmentModel& attachment) {
    auto entry = std::make_unique<Entry>();
    entry->id = attachment.id;
    entry->attachment = attachment;
    Entry* raw = entry.get();
    // The callback keeps a raw pointer to the entry. It stays valid when the vector reorders or
    // grows, since the entry itself lives on the heap and owns this transition.
    entry->transition = std::make_unique<TransitionController>(m_clock, m_options.animationDuration,
                                                               [this, raw](double) { applyProgress(*raw); });
    // Needs the transition made above, because attachCard draws the card at once at the
    // transition's value.
    attachCard(*raw);
    raw->transition->forward();
    m_entries.push_back(std::move(entry));
    return *raw;
}

void AttachmentPreviewWidget::attachCard(Entry& entry) {
    entry.card = buildCard(entry.attachment);
    entry.effect = new ScaleFadeEffect(Qt::AlignCenter, entry.card);
    entry.card->setGraphicsEffect(entry.effect);
    applyProgress(entry);
}

void AttachmentPreviewWidget::applyProgress(Entry& entry) {
    const GrowAndFade card = growAndFadeAt(entry.transition->value());
    const GrowAndFade strip = growAndFadeAt(m_stripTransition->value());
    entry.effect->setProgress(card.scale, card.opacity);
    // The strip grows about its middle, wherever the card sits in it.
    entry.effect->setOuterProgress(strip.scale, strip.opacity,
                                   entry.card->mapFrom(m_scroll, QRectF(m_scroll->rect()).center()));
}

QWidget* AttachmentPreviewWidget::buildCard(const AttachmentModel& attachment) {
    const QString id = attachment.id;
    // The id is captured by value, so the callback does not depend on the attachment passed in
    // here.
    std::function<void()> onRemove = [this, id] { handleRemoveAttachment(id); };
    const double windowWidth = LayoutHelper::windowWidthOf(this);
    QWidget* card = nullptr;
    // The two card constructors take the width, the height and the busy flag in different orders.
    if (attachment.type == AttachmentType::image) {
        card = new ImagePreviewCard(attachment, std::move(onRemove), imageCardWidth(windowWidth),
                                    kRequestedCardHeight, m_busy, m_row);
    } else {
        card = new FilePreviewCard(attachment, std::move(onRemove), m_busy, kRequestedCardHeight,
                                   fileCardWidth(windowWidth), m_row);
    }
    return card;
}

// Plays the exit at once and tells the owner after the animation's duration. When the owner then
// passes a shorter list to setAttachments, the entry is gone or marked as leaving, so no second
// exit starts.
void AttachmentPreviewWidget::handleRemoveAttachment(const QString& id) {
    Entry* entry = entryOf(id);
    // A second tap while the card leaves would ask the list to remove an attachment already gone.
    if (entry == nullptr || entry->leaving) {
        return;
    }
    startExit(*entry);
    m_removals[id] = m_clock.schedule(m_options.animationDuration, [this, id] {
        const auto pending = m_removals.find(id);
        if (pending == m_removals.end()) {
            return;
        }
        // The handle is the running call: keep it alive until the call has returned.
        std::unique_ptr<ScheduledCall> running = std::move(pending->second);
        m_removals.erase(pending);
        // Runs after the pending call is erased, so a callback that changes the list finds no
        // stale entry in m_removals.
        if (m_options.onRemove) {
            m_options.onRemove(id);
        }
    });
}

void AttachmentPreviewWidget::startExit(Entry& entry) {
    entry.leaving = true;
    const QString id = entry.id;
    // Captures the id rather than the entry, and dropEntry looks it up again when the exit ends.
    entry.transition->reverse([this, id] { dropEntry(id); });
}

void AttachmentPreviewWidget::dropEntry(const QString& id) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const std::unique_ptr<Entry>& entry) { return entry->id == id; });
    if (found == m_entries.end()) {
        return;
    }
    // Called from the entry's own transition: it and its card go once the call has returned.
    std::shared_ptr<Entry> gone(std::move(*found));
    m_entries.erase(found);
    // Hidden right away, because deleteLater leaves the card alive until the event loop runs.
    gone->card->hide();
    gone->card->deleteLater();
    gone->card = nullptr;
    // The empty queued call exists to hold the last reference, so the entry and its transition are
    // destroyed from the event loop. A shared pointer is used since the lambda holding it has to
    // be copyable.
    QMetaObject::invokeMethod(
        this, [gone] {}, Qt::QueuedConnection);
    relayout();
}

// Rebuilds the row in the order of m_entries. Deleting a layout item does not delete its widget,
// so the cards survive being taken out.
void AttachmentPreviewWidget::relayout() {
    while (m_rowLayout->count() > 0) {
        delete m_rowLayout->takeAt(0);
    }
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        m_rowLayout->addWidget(entry->card);
    }
    // The stretch takes up spare width and keeps the cards together at the start of the row.
    // Leaving cards still count as entries, so the strip hides only after the last exit has ended.
    m_rowLayout->addStretch();
    setVisible(!m_entries.empty());
}

void AttachmentPreviewWidget::updateBusy() {
    const bool busy = pickerOpen();
    // The cubit reports every state change, and most need not concern the pickers, so cards are
    // touched only when the flag flips.
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        if (auto* image = qobject_cast<ImagePreviewCard*>(entry->card)) {
            image->setBusy(busy);
        } else if (auto* file = qobject_cast<FilePreviewCard*>(entry->card)) {
            file->setBusy(busy);
        }
    }
}

void AttachmentPreviewWidget::updateCardWidths() {
    const double windowWidth = LayoutHelper::windowWidthOf(this);
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        const bool image = qobject_cast<ImagePreviewCard*>(entry->card) != nullptr;
        // The width depends on the window, not on the strip, and is rounded because widget widths
        // are whole pixels.
        entry->card->setFixedWidth(qRound(image ? imageCardWidth(windowWidth) : fileCardWidth(windowWidth)));
    }
}

bool AttachmentPreviewWidget::pickerOpen() const {
    return m_attachments && (m_attachments->state().isPickingFiles || m_attachments->state().isPickingImages);
}

AttachmentPreviewWidget::Entry* AttachmentPreviewWidget::entryOf(const QString& id) const {
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        if (entry->id == id) {
            return entry.get();
        }
    }
    return nullptr;
}

QWidget* AttachmentPreviewWidget::cardFor(const QString& id) const {
    const Entry* entry = entryOf(id);
    return entry ? entry->card : nullptr;
}

QStringList AttachmentPreviewWidget::shownIds() const {
    QStringList ids;
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        ids.append(entry->id);
    }
    return ids;
}

double AttachmentPreviewWidget::stripProgress() const {
    return m_stripTransition->value();
}

bool AttachmentPreviewWidget::isLeaving(const QString& id) const {
    const Entry* entry = entryOf(id);
    return entry && entry->leaving;
}

void AttachmentPreviewWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The strip can be shown in a different window than before, so the filter moves along. The
    // guarded pointer turns null if the old window has been destroyed.
    if (window() != m_window) {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
        m_window = window();
        m_window->installEventFilter(this);
    }
    // Cards built before the strip was in its window may have been sized for another width.
    updateCardWidths();
}

bool AttachmentPreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) {
        updateCardWidths();
    }
    // The resize is only observed; passing it on lets the window handle it as usual.
    return QWidget::eventFilter(watched, event);
}
