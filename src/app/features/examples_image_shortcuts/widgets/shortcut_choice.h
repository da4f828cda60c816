#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <functional>

/// One of several choices a sheet offers side by side: a chip as wide as its label, or a tile 56 high as
/// wide as it is given. The selected one stands out in the primary colour.
class ShortcutChoice : public ZunoWidget {
    Q_OBJECT

public:
    enum class Look { chip, tile };

    static constexpr int kTileHeight = 56;

    ShortcutChoice(QString label, Look look, std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    /// Whether the label fits inside the face uncut.
    bool labelFits() const;

    QSize sizeHint() const override;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
    Look m_look;
    std::function<void()> m_onTap;
    bool m_selected = false;
};
