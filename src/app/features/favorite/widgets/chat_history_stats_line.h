#pragma once

#include "shared/widgets/zuno_widget.h"

class ChatHistoryCubit;
class ZunoSVGIcon;
class QLabel;

/// The statistics line under the filters: how many chats are shown (of how many, while filters are
/// active) or the chat and message totals, then the private and the with-attachments counts when above 0.
class ChatHistoryStatsLine : public ZunoWidget {
    Q_OBJECT

public:
    explicit ChatHistoryStatsLine(const ChatHistoryCubit& cubit, QWidget* parent = nullptr);

    void render();

protected:
    void applyTheme() override;

private:
    const ChatHistoryCubit& m_cubit;
    ZunoSVGIcon* m_infoIcon = nullptr;
    QLabel* m_summary = nullptr;
    ZunoSVGIcon* m_lockIcon = nullptr;
    QLabel* m_private = nullptr;
    ZunoSVGIcon* m_clipIcon = nullptr;
    QLabel* m_attachments = nullptr;
};
