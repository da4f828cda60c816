#pragma once

#include "features/discovery/widgets/transcription_card_frame.h"

#include "data/models/transcription_model.h"
#include "platform/time/timestamp.h"

#include <QList>
#include <QStringList>

class QLabel;
class ZunoLoading;
class ZunoSVGIcon;
class ZunoTextButton;

/// "Transcription History": a spinner while the history loads, the empty state, or the newest five
/// records; "Clear All" while there are any.
class TranscriptionHistorySection : public TranscriptionCardFrame {
    Q_OBJECT

public:
    static constexpr int kShownRecords = 5;

    explicit TranscriptionHistorySection(QWidget* parent = nullptr);

    /// Shows `history` (newest first) with its dates as seen at `now`.
    void render(const QList<TranscriptionModel>& history, bool isLoading, Timestamp now);

    /// The ids of the records shown, in order.
    QStringList shownIds() const;

Q_SIGNALS:
    void copyRequested(const QString& text);
    void deleteRequested(const QString& id);
    void clearAllRequested();

protected:
    void applyTheme() override;

private:
    void rebuildItems(const QList<TranscriptionModel>& shown, Timestamp now);

    QLabel* m_title = nullptr;
    ZunoTextButton* m_clearAll = nullptr;
    ZunoLoading* m_loading = nullptr;
    QWidget* m_empty = nullptr;
    ZunoSVGIcon* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_items = nullptr;
    QList<TranscriptionModel> m_shown;
    QStringList m_shownDates;
};
