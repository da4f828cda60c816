/*
 * Draws one ingredient slot: a box with its value and, unless compact, the label below. The
 * constructor decodes picture bytes or starts a load, whose result loadPicture stores before it
 * repaints. paintEvent chooses the look from the type, the value and the loading and failed flags.
 * sizeHint, valueRect and paintEvent share the same fonts and measures, so a change to one of them
 * has to be made in the others.
 */
#include "shared/widgets/recipe_ingredient_widget.h"

#include "core/errors/detached_task.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/recipe_styles.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_fonts.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int kValueWidth = 40;
constexpr int kLabelHeight = 18;
constexpr int kSwatchWidth = 32;

bool isPicture(IngredientType type) {
    return type == IngredientType::image || type == IngredientType::sketch;
}

// Used both to measure and to draw a value, so that the box fits what is painted in it.
QFont valueFont(IngredientType type) {
    QFont font;
    font.setItalic(true);
    if (type == IngredientType::text || type == IngredientType::number) {
        font.setFamilies({QString::fromLatin1(ZunoFonts::kChewy), QString::fromLatin1(ZunoFonts::kLexend)});
        font.setPixelSize(30);
        font.setWeight(type == IngredientType::number ? QFont::Black : QFont::DemiBold);
    } else {
        font.setPixelSize(12);
        font.setBold(true);
    }
    return font;
}

// How far the slanted value's glyphs reach past their advance on the right, where the box would cut them.
int valueOverhang(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // QRect::right() is the last pixel inside, hence the 1: glyphs ending at 52 with an advance of
    // 50 reach 3 pixels too far. Text that stays within its advance gives 0.
    return std::max(0, metrics.tightBoundingRect(text).right() + 1 - metrics.horizontalAdvance(text));
}

// The width a typed value takes: its glyphs, their lean and a little air.
int valueWidth(IngredientType type, const QString& text) {
    const QFont font = valueFont(type);
    return QFontMetrics(font).horizontalAdvance(text) + valueOverhang(font, text) + 4;
}

}  // namespace

RecipeIngredientWidget::RecipeIngredientWidget(Ingredient ingredient, std::function<void()> onTap,
                                               bool isCompact, int height, QWidget* parent)
    : QWidget(parent),
      m_ingredient(std::move(ingredient)),
      m_onTap(std::move(onTap)),
      m_isCompact(isCompact),
      m_height(height) {
    setObjectName(QStringLiteral("recipeIngredient_") + m_ingredient.id);
    setAccessibleName(m_ingredient.label);
    // Bytes are decoded at once, and bytes that form no image mark the slot as failed. A string is
    // taken as an address and loaded in the background, with m_loading set until the answer comes.
    if (isPicture(m_ingredient.type) && m_ingredient.value.typeId() == QMetaType::QByteArray) {
        m_picture = QImage::fromData(m_ingredient.value.toByteArray());
        m_failed = m_picture.isNull();
    } else if (isPicture(m_ingredient.type) && m_ingredient.value.typeId() == QMetaType::QString) {
        m_loading = true;
        detach(loadPicture(QUrl(m_ingredient.value.toString())));
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_onTap(); });
    } else if (m_isCompact) {
        // A post card's slots take no taps: a press goes to the card beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Reads a colour from a QColor, a number or hex text. Anything else gives nullopt, and the slot
// then shows the value as text in a box of the usual width.
std::optional<QColor> RecipeIngredientWidget::colorOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QColor) {
        return value.value<QColor>();
    }
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong ||
        value.typeId() == QMetaType::Double) {
        // The number is read as ARGB with its alpha kept, so opaque orange is 0xFFFF6A00. Only the
        // low 32 bits count: a signed -1 becomes 0xFFFFFFFF, opaque white.
        return QColor::fromRgba(static_cast<QRgb>(value.toLongLong()));
    }
    if (value.typeId() == QMetaType::QString) {
        QString digits = value.toString().remove(u'#');
        // Six digits carry no alpha and are made opaque: "#39FF14" becomes FF39FF14. Eight digits
        // are read with the alpha first.
        if (digits.size() == 6) {
            digits.prepend(QStringLiteral("FF"));
        }
        bool ok = false;
        const uint argb = digits.toUInt(&ok, 16);
        if (ok) {
            return QColor::fromRgba(argb);
        }
    }
    return std::nullopt;
}

QCoro::Task<> RecipeIngredientWidget::loadPicture(QUrl address) {
    // The widget may be destroyed while the picture loads; the pointer is then null, and no member
    // may be touched after the wait.
    QPointer self(this);
    QCoro::Task<NetworkImage> loading = NetworkImageLoader::shared().load(std::move(address));
    const NetworkImage picture = co_await loading;
    if (!self) {
        co_return;
    }
    m_loading = false;
    m_picture = picture.image;
    m_failed = m_picture.isNull();
    // A picture's box does not depend on the picture's size, so a repaint is enough and the layout
    // stays.
    update();
}

// Measuring and drawing both have to use this upper-case form, as its width differs from that of
// the raw value.
QString RecipeIngredientWidget::shownText() const {
    return m_ingredient.value.toString().toUpper();
}

// The box is centred in the hinted width: a swatch of 32 in a compact slot of 40 starts at 4. A
// compact slot also leaves 4 pixels above the box.
QRect RecipeIngredientWidget::valueRect() const {
    const int top = m_isCompact ? 4 : 0;
    const QVariant& value = m_ingredient.value;
    int width = kValueWidth;
    if (!value.isNull() && m_ingredient.type == IngredientType::color && colorOf(value)) {
        width = kSwatchWidth;
    } else if (!value.isNull() && !isPicture(m_ingredient.type) &&
               m_ingredient.type != IngredientType::color) {
        width = std::max(kValueWidth, valueWidth(m_ingredient.type, shownText()));
    }
    return {(sizeHint().width() - width) / 2, top, width, m_height};
}

QSize RecipeIngredientWidget::sizeHint() const {
    int width = kValueWidth;
    if (!m_ingredient.value.isNull() && !isPicture(m_ingredient.type) &&
        m_ingredient.type != IngredientType::color) {
        width = std::max(width, valueWidth(m_ingredient.type, shownText()));
    }
    if (!m_isCompact) {
        // The same font as the one paintEvent draws the label with.
        QFont label;
        label.setPixelSize(14);
        label.setWeight(QFont::ExtraBold);
        width = std::max(width, QFontMetrics(label).horizontalAdvance(m_ingredient.label) + 4);
    }
    // With a box 50 high a compact slot takes 4 + 50 + 5 = 59, and a full one 50 + 2 + 18 + 5 =
    // 75, where 2 is the gap above the label and 18 the label itself.
    return {width, (m_isCompact ? 4 : 0) + m_height + (m_isCompact ? 0 : 2 + kLabelHeight) + 5};
}

void RecipeIngredientWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = valueRect();
    const QColor typeColor = RecipeStyles::getColor(this, m_ingredient.type);
    const QVariant& value = m_ingredient.value;
    // The order of the cases matters: an empty slot shows its type's icon whatever the type, and a
    // picture still loading or failed is dealt with before one that can be drawn.
    if (value.isNull()) {
        QColor fill = typeColor;
        fill.setAlphaF(0.2);
        QColor border = typeColor;
        border.setAlphaF(0.3);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half-pixel inset puts the one-pixel outline on whole pixels inside the box.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRectF icon(box.center().x() - 12 + 0.5, box.center().y() - 12 + 0.5, 24, 24);
        RecipeStyles::paintIcon(painter, icon, m_ingredient.type, typeColor);
    } else if (isPicture(m_ingredient.type) && (m_loading || m_failed)) {
        painter.setPen(QPen(QColor(255, 255, 255, 77), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QRectF mark(box.center().x() - 8 + 0.5, box.center().y() - 8 + 0.5, 16, 16);
        if (m_failed) {
            ZunoGlyphs::paint(painter, ZunoGlyph::brokenImage, mark, QColor(255, 255, 255, 153));
        } else {
            painter.setPen(QPen(typeColor, 2, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree: the arc starts at the top and runs three
            // quarters of the way round, anticlockwise.
            painter.drawArc(mark.adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
        }
    } else if (isPicture(m_ingredient.type) && !m_picture.isNull()) {
        // A picture from an address wears the smaller corners of the post views' thumbnails.
        const double radius = m_ingredient.value.typeId() == QMetaType::QString ? 6 : 8;
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        painter.setClipPath(clip);
        // The picture is scaled to cover the box, and what sticks out is cropped evenly: one of
        // 100 by 50 in a box of 40 by 40 becomes 80 by 40 and loses 20 on each side.
        const QImage cover =
            m_picture.scaled(box.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(box, cover,
                          QRect((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2,
                                box.width(), box.height()));
        // The outline is drawn without the clip, which would otherwise trim its outer edge.
        painter.setClipping(false);
        painter.setPen(QPen(QColor(255, 255, 255, 77), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else if (const std::optional<QColor> color =
                   m_ingredient.type == IngredientType::color ? colorOf(value) : std::nullopt) {
        painter.setPen(QPen(QColor(255, 255, 255, 77), 1));
        painter.setBrush(*color);
        // The swatch is 5 pixels lower than the box, split above and below, so 45 in a box of 50.
        painter.drawRoundedRect(QRectF(box.left(), box.top() + 2.5, box.width(), box.height() - 5), 12, 12);
    } else {
        const QFont font = valueFont(m_ingredient.type);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        // The right edge is pulled in by the overhang, so the lean of the last letter stays inside
        // the box.
        painter.drawText(box.adjusted(0, 0, -valueOverhang(font, shownText()), 0),
                         Qt::AlignRight | Qt::AlignBottom, shownText());
        if (m_ingredient.type == IngredientType::text || m_ingredient.type == IngredientType::number) {
            painter.setPen(QPen(
                m_ingredient.type == IngredientType::text ? QColor(0x39, 0xFF, 0x14) : QColor(0, 0xFF, 0xFF),
                2));
            painter.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
        }
    }
    if (!m_isCompact) {
        QFont label;
        label.setPixelSize(14);
        label.setWeight(QFont::ExtraBold);
        painter.setFont(label);
        painter.setPen(Qt::gray);
        // QRect::bottom() is the last row inside the box, so adding 3 leaves the 2-pixel gap that
        // sizeHint counts.
        painter.drawText(QRect(0, box.bottom() + 3, width(), kLabelHeight), Qt::AlignCenter,
                         m_ingredient.label);
    }
}

void RecipeIngredientWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the slot before its release does not count as a tap.
    if (m_onTap && rect().contains(event->position().toPoint())) {
        m_onTap();
    }
}
