#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

class ElidedLabel;
class QPainter;
class QWidget;

/// The look the attachment tiles share: a rounded box with a faint outline on the highest surface colour.
namespace AttachmentTileStyle {

constexpr double kRadius = 12;
/// The size the chat bubble gives every tile.
constexpr int kTileSize = 150;
/// The small type of sizes, subtitles and placeholders.
constexpr double kSmallTextSize = 10;

/// The outline colour at 30 %.
QColor borderColor(const QWidget* context);
/// Fills `box` with `fill` (the highest surface colour when invalid) and draws the outline round it.
void paintBox(QPainter& painter, const QRectF& box, const QWidget* context, const QColor& fill = QColor());
/// Only the outline round `box`.
void paintBorder(QPainter& painter, const QRectF& box, const QWidget* context);
/// The theme's body font at `size`, in `weight`.
QFont font(const QWidget* context, double size, int weight = 400);

/// Colour roles of the theme of `context`, for the tiles' labels and icons.
QColor primaryColor(const QWidget* context);
QColor onSurfaceColor(const QWidget* context);
QColor onSurfaceVariantColor(const QWidget* context);
QColor outlineColor(const QWidget* context);
QColor errorColor(const QWidget* context);
QColor onErrorContainerColor(const QWidget* context);
/// White on any theme, for the black full-screen page.
QColor whiteColor(const QWidget* context);

/// The type of a tile's label.
struct TextStyle {
    double size = 12;
    int weight = 400;
    bool italic = false;
    /// The text colour from the label's theme.
    std::function<QColor(const QWidget*)> color;
};

/// A label named `objectName` that keeps `text` to `maxLines` lines of its width, cut with an ellipsis,
/// in `style`; its font and colour follow the theme it is shown in.
ElidedLabel* label(const QString& objectName, const QString& text, int maxLines, TextStyle style,
                   QWidget* parent = nullptr);

}  // namespace AttachmentTileStyle
