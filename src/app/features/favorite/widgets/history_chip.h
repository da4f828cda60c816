#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class ZunoSVGIcon;

/// A rounded chip of the history filters: an optional leading icon, a label and an optional arrow after
/// it. A selected chip has the accent border and fill and a bold label. A click or Space runs `onTap`.
class HistoryChip : public ZunoWidget {
    Q_OBJECT

public:
    enum class Arrow { none, up, down };

    struct Options {
        QString objectName;
        QString label;
        std::optional<ZunoGlyph> icon;
        bool selected = false;
        Arrow arrow = Arrow::none;
        std::function<void()> onTap;
    };

    explicit HistoryChip(Options options, QWidget* parent = nullptr);

    bool isSelected() const { return m_options.selected; }
    Arrow arrow() const { return m_options.arrow; }
    void setState(bool selected, Arrow arrow = Arrow::none);
    void setLabel(const QString& label);
    void setTapHandler(std::function<void()> onTap) { m_options.onTap = std::move(onTap); }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Options m_options;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_label = nullptr;
    ZunoSVGIcon* m_arrow = nullptr;
};
