#pragma once

#include "data/models/unified_chat_message_model.h"
#include "features/home/chat/research/research_step.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <chrono>
#include <memory>

class Clock;
class FrameTicker;
class QScrollArea;
class QVBoxLayout;

/// One deep-research run as a horizontal strip of its steps, with the details of the selected step.
/// Selecting a step is local to the view.
class DeepResearchTimelineWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kTileWidth = 100;
    static constexpr int kStripHeight = 80;
    static constexpr std::chrono::milliseconds kScrollDuration{300};

    DeepResearchTimelineWidget(QList<UnifiedChatMessageModel> messages,
                               UnifiedChatMessageModel currentMessage, Clock* clock = nullptr,
                               QWidget* parent = nullptr);
    ~DeepResearchTimelineWidget() override;

    /// New inputs: a different number of messages or another current message rebuild the steps, select the
    /// current message's step and scroll to it; otherwise the steps and the selection stay.
    void setRun(QList<UnifiedChatMessageModel> messages, UnifiedChatMessageModel currentMessage);

    const QList<ResearchStep>& researchSteps() const { return m_steps; }
    int selectedStepIndex() const { return m_selected; }
    /// Selects the step at `index`, as a tap on its tile does.
    void selectStep(int index);
    /// Where the strip scrolls to, or is: the selected step × the tile width once scrolling was asked for.
    int stripScrollTarget() const { return m_scrollTarget; }
    int stripScrollOffset() const;

    /// "HH:mm:ss" of `timestamp` in local time.
    static QString formatTime(const Timestamp& timestamp);
    /// The chips' labels of a step's metadata, in display order.
    static QStringList metadataChipLabels(const QJsonObject& metadata);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void processMessages();
    void scrollToCurrentStep();
    void render();
    void renderSelection();
    void styleTiles();
    QWidget* buildHeader();
    QScrollArea* buildStrip();
    QWidget* buildDetails();
    Clock& clock() const;

    QList<UnifiedChatMessageModel> m_messages;
    UnifiedChatMessageModel m_current;
    Clock* m_clock;
    QList<ResearchStep> m_steps;
    int m_selected = 0;
    int m_scrollTarget = 0;
    int m_scrollStart = 0;
    std::unique_ptr<FrameTicker> m_scroll;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QScrollArea* m_strip = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_details = nullptr;
    QList<QWidget*> m_tiles;
    bool m_rendering = false;
};
