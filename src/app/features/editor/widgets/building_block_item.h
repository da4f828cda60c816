#pragma once

#include "data/models/building_block.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>

class ElidedLabel;
class QDateTime;
class QLocale;
class QLabel;
class ZunoIconButton;

/// One saved block in the drawer: its title (or "Untitled Block" when it has none) beside a delete
/// button, up to three lines of its content and its creation time. A press anywhere else is a tap.
class BuildingBlockItem : public ZunoWidget {
    Q_OBJECT

public:
    BuildingBlockItem(BuildingBlock block, std::function<void()> onTap, std::function<void()> onDelete,
                      QWidget* parent = nullptr);

    /// "MMM d, HH:mm" of `time` in local time, month names in the language of `locale`.
    static QString formatCreatedAt(const QDateTime& time, const QLocale& locale);

protected:
    void applyTheme() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BuildingBlock m_block;
    std::function<void()> m_onTap;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_content = nullptr;
    QLabel* m_date = nullptr;
    ZunoIconButton* m_delete = nullptr;
};
