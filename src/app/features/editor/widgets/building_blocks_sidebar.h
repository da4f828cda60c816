#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <memory>

class BuildingBlocksCubit;
class QLabel;
class QScrollArea;
class QVBoxLayout;

/// The editor's end drawer, 300 wide: a header with the close button over the saved blocks of the
/// holder, newest first. Tapping a block hands its content to `onInsert` and keeps the drawer open;
/// its delete button removes it at once.
class BuildingBlocksSidebar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 300;

    BuildingBlocksSidebar(std::shared_ptr<BuildingBlocksCubit> blocks, std::function<void(QString)> onInsert,
                          QWidget* parent = nullptr);

Q_SIGNALS:
    void closeRequested();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    QWidget* centredText(const QString& text, const QString& objectName);

    std::shared_ptr<BuildingBlocksCubit> m_blocks;
    std::function<void(QString)> m_onInsert;
    QLabel* m_title = nullptr;
    QWidget* m_divider = nullptr;
    QVBoxLayout* m_bodyColumn = nullptr;
    QWidget* m_body = nullptr;
};
