#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QString>

#include <functional>

/// A small outlined button with an icon before its caption, as the research views use for their actions.
class ResearchActionButton : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 32;

    ResearchActionButton(ZunoGlyph icon, QString text, std::function<void()> onPressed,
                         QWidget* parent = nullptr);

    QString text() const { return m_text; }
    /// The caption and icon colour and the border colour.
    void setColors(const QColor& content, const QColor& border);
    QColor contentColor() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont captionFont() const;

    ZunoGlyph m_icon;
    QString m_text;
    std::function<void()> m_onPressed;
    QColor m_content;
    QColor m_border;
};
