#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class ChatHistoryCubit;
class HistoryChip;
class ZunoSVGIcon;
class QLabel;
class SortChip;

/// The privacy and date filter chips and the sort chips of the history list, with "Reset" while any
/// value differs from its default. The chips call the holder; `render` follows its state.
class FilterAndSortControls : public ZunoWidget {
    Q_OBJECT

public:
    explicit FilterAndSortControls(std::shared_ptr<ChatHistoryCubit> cubit, QWidget* parent = nullptr);

    void render();

protected:
    void applyTheme() override;

private:
    QWidget* box(QWidget* content);
    void retranslate();

    std::shared_ptr<ChatHistoryCubit> m_cubit;
    HistoryChip* m_privateChip = nullptr;
    HistoryChip* m_publicChip = nullptr;
    QList<HistoryChip*> m_dateChips;
    QList<SortChip*> m_sortChips;
    HistoryChip* m_reset = nullptr;
    QList<QLabel*> m_captions;
    QList<ZunoSVGIcon*> m_icons;
    QList<QWidget*> m_boxes;
};
