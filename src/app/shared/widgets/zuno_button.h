#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"
#include "start/theme/zuno_text_style.h"

#include <QColor>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

class QVariantAnimation;

enum class ZunoButtonStyle { filled, outlined };

/// "ZunoButtonStyle.filled" or "ZunoButtonStyle.outlined".
QString toString(ZunoButtonStyle style);

/// The kit's pill button: filled or outlined, with an optional spinner and icon before the caption, that
/// zooms to 1.03 while hovered (a short pulse on a mobile-sized window) and plays the light haptic before
/// its action. A disabled button still zooms but runs nothing.
class ZunoButton : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        std::function<void()> onPressed;
        QString text;
        std::optional<ZunoTextStyle> textStyle;
        QMargins padding{16, 0, 16, 0};
        bool enabled = true;
        std::optional<QColor> color;
        double height = 52;
        std::optional<double> width;
        std::optional<QColor> iconColor;
        ZunoGlyph icon = ZunoGlyph::none;
        double iconSize = 24;
        ZunoButtonStyle style = ZunoButtonStyle::filled;
        bool loading = false;
    };

    static constexpr double kZoomedScale = 1.03;
    static constexpr int kZoomMs = 200;

    explicit ZunoButton(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setText(const QString& text);
    void setLoading(bool loading);
    void setButtonEnabled(bool enabled);
    void setButtonStyle(ZunoButtonStyle style);
    void setOnPressed(std::function<void()> onPressed);

    bool isZoomed() const { return m_zoomed; }
    double scale() const;
    QColor backgroundColor() const;
    QColor contentColor() const;
    QFont captionFont() const;
    /// The room the caption has after the padding, the spinner and the icon; a longer caption is cut
    /// with an ellipsis.
    QRectF captionRect() const;

    /// Wide enough for the whole caption even while zoomed, unless a width is given.
    QSize sizeHint() const override;
    /// The width the button wants to show `text` whole beside its icon, whatever its fixed width.
    int widthFor(const QString& text) const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void nameForAssistiveTechnologies();
    void zoom(bool in);
    void press();
    QRectF pillRect() const;
    double leadingWidth() const;
    void updateFrame();

    Options m_options;
    bool m_zoomed = false;
    bool m_pressedInside = false;
    QVariantAnimation* m_zoom = nullptr;
    QVariantAnimation* m_spinner = nullptr;
};
