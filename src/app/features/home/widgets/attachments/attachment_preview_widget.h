#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Clock;
class FileAttachmentCubit;
class QHBoxLayout;
class QScrollArea;
class ScaleFadeEffect;
class ScheduledCall;
class TransitionController;

/// The strip of pending attachments above the prompt: one card each (image or file), growing and
/// fading in as they arrive and out as they go. A removal reaches the pending list only after the
/// card's exit, so the list is told 300 ms after the tap. Cards are busy while a picker is open. The
/// strip's own grow-and-fade is drawn by each card's effect together with the card's, as graphics
/// effects on the strip and on its cards would be nested.
class AttachmentPreviewWidget : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QList<AttachmentModel> attachments;
        std::function<void(const QString& id)> onRemove;
        int maxHeight = 120;
        std::chrono::milliseconds animationDuration{300};
    };

    static constexpr int kInnerMargin = 6;
    static constexpr int kCardMargin = 6;
    static constexpr int kRequestedCardHeight = 400;

    AttachmentPreviewWidget(std::shared_ptr<FileAttachmentCubit> attachments, Options options,
                            QWidget* parent = nullptr);
    AttachmentPreviewWidget(std::shared_ptr<FileAttachmentCubit> attachments, Options options, Clock& clock,
                            QWidget* parent = nullptr);
    ~AttachmentPreviewWidget() override;

    /// A rebuild with the pending list: new attachments animate in, missing ones animate out.
    void setAttachments(const QList<AttachmentModel>& attachments);

    /// The width of an image card in a window `windowWidth` wide: 2 to 5 columns by the width.
    static double imageCardWidth(double windowWidth);
    /// The width of a file card: the image card's width over the columns' ratio.
    static double fileCardWidth(double windowWidth);

    /// The card of `id` while it is on screen (leaving included); null otherwise.
    QWidget* cardFor(const QString& id) const;
    /// The ids of the cards on screen, in order.
    QStringList shownIds() const;
    /// Whether the card of `id` is playing its exit.
    bool isLeaving(const QString& id) const;
    /// The strip's own transition, 0 hidden to 1 shown.
    double stripProgress() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Entry;

    void handleRemoveAttachment(const QString& id);
    void startExit(Entry& entry);
    void dropEntry(const QString& id);
    Entry& createEntry(const AttachmentModel& attachment);
    /// Gives `entry` a new card for its attachment, drawn at the entry's progress.
    void attachCard(Entry& entry);
    /// Draws the card of `entry` at its own progress inside the strip's.
    void applyProgress(Entry& entry);
    QWidget* buildCard(const AttachmentModel& attachment);
    void relayout();
    void updateBusy();
    void updateCardWidths();
    bool pickerOpen() const;
    Entry* entryOf(const QString& id) const;

    std::shared_ptr<FileAttachmentCubit> m_attachments;
    Options m_options;
    Clock& m_clock;
    bool m_busy = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    /// The whole strip grows and fades in with its first card and out with its last.
    std::unique_ptr<TransitionController> m_stripTransition;
    std::vector<std::unique_ptr<Entry>> m_entries;
    /// The pending calls of the removal callback, by id; dropped with the strip.
    std::map<QString, std::unique_ptr<ScheduledCall>> m_removals;
    QPointer<QWidget> m_window;
};
