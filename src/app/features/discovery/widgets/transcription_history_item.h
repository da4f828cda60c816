#pragma once

#include "data/models/transcription_model.h"
#include "platform/time/timestamp.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

class ElidedLabel;
class QLabel;
class ZunoIconButton;
class ZunoSVGIcon;

/// One stored transcription: its date with copy and delete buttons, up to three lines of its text (the
/// first 100 code units), and its recording's length and text length.
class TranscriptionHistoryItem : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kTextLines = 3;

    TranscriptionHistoryItem(TranscriptionModel transcription, Timestamp now, QWidget* parent = nullptr);

    const TranscriptionModel& transcription() const { return m_transcription; }

Q_SIGNALS:
    void copyRequested(const QString& text);
    void deleteRequested(const QString& id);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    TranscriptionModel m_transcription;
    QLabel* m_date = nullptr;
    ElidedLabel* m_text = nullptr;
    QList<QLabel*> m_figures;
    QList<ZunoSVGIcon*> m_figureIcons;
    ZunoIconButton* m_copy = nullptr;
    ZunoIconButton* m_delete = nullptr;
};
