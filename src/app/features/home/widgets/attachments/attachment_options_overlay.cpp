/*
 * Builds a menu card whose rows depend on which callbacks were supplied. The constructor settles
 * the set of rows once, in their on-screen order, and passes each row's work to addOption, which
 * wraps it in a tile together with the dismissal. A click or an accessibility action on the tile
 * runs that wrapper, so the dismissal comes before the option's own work. Tiles paint just their
 * highlight; the card behind them is drawn by AnchoredPortal::paintCard.
 */
#include "features/home/widgets/attachments/attachment_options_overlay.h"

#include "features/home/widgets/anchored_portal.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kOptionRowHeight = 44;
constexpr int kOptionIconSize = 20;
constexpr int kOptionDividerInset = 24;

}  // namespace

/// One option: icon and label; the whole row highlights under the pointer or with the keyboard's focus,
/// and acts on a click, Space or Enter.
class AttachmentOptionsOverlay::OptionTile : public ZunoWidget {
public:
    OptionTile(const QString& label, ZunoGlyph glyph, std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_onTap(std::move(onTap)) {
        setFixedHeight(kOptionRowHeight);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt send the HoverEnter and HoverLeave events on which event() asks for a repaint.
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(8);
        ZunoSVGIcon::Options icon;
        icon.size = kOptionIconSize;
        icon.glyph = glyph;
        m_icon = new ZunoSVGIcon(icon, this);
        row->addWidget(m_icon);
        m_label = new QLabel(label, this);
        // Plain text keeps Qt from guessing that a label is rich text and interpreting markup in
        // it.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setObjectName(QStringLiteral("optionLabel"));
        row->addWidget(m_label, 1);
        // Assistive technology and the keyboard run the same action as a click. The tile shows its
        // own focus because paintEvent draws the highlight for hasFocus().
        AccessibleControl::describe(this, QAccessible::MenuItem, [this] {
            if (m_onTap) {
                m_onTap();
            }
        }).showsOwnFocus();
        // Must come after both children exist, since applyTheme dereferences the icon and the
        // label.
        applyTheme();
    }

    QSize sizeHint() const override {
        // The 32 is the left and right margin of 16 each, and the 8 is the spacing between icon
        // and label. A label 90 wide gives 32 + 20 + 8 + 90 = 150.
        return {32 + kOptionIconSize + 8 + m_label->sizeHint().width(), kOptionRowHeight};
    }

protected:
    void applyTheme() override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        m_icon->setColor(withOpacity(colors.onSurface, 0.7));
        m_label->setFont(ZunoContextExtension::font(
            this, ZunoContextExtension::textTheme(this).bodyMedium.withWeight(500)));
        setLabelTextColor(m_label, colors.primary);
        update();
    }

    void paintEvent(QPaintEvent*) override {
        // The pointer itself decides: a row that appears under a resting pointer gets an enter event
        // without any pointer movement.
        const bool hovered = underMouse() && rect().contains(mapFromGlobal(QCursor::pos()));
        // An idle row paints nothing, so the card's background shows through.
        if (!hovered && !m_pressed && !hasFocus()) {
            return;
        }
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A press gets twice the tint of hover or focus. It keeps that tint while the button is
        // held, even if the pointer leaves the row, because only the release or another press
        // changes m_pressed.
        painter.setBrush(withOpacity(colors.primary, m_pressed ? 0.16 : 0.08));
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave ||
            event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            update();
        }
        // The repaint is extra: the event still goes to the base class, which dispatches it to the
        // paint, mouse and focus handlers.
        return ZunoWidget::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A press of another button while the left one is held clears the flag, so that sequence
        // no longer counts as a tap.
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the row cancels the tap. The flag is read before it is reset, and the
        // reset and repaint come before the action because the action may tear the card down.
        const bool tapped = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        if (tapped && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_label = nullptr;
    bool m_pressed = false;
};

/// The hairline between the image options and the pickers.
class AttachmentOptionsOverlay::Divider : public ZunoWidget {
public:
    explicit Divider(QWidget* parent) : ZunoWidget(parent) {
        setObjectName(QStringLiteral("optionDivider"));
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // In the fixed height of 9 the line sits at y = 4, with 4 pixels above and below. On a
        // divider 212 wide it runs from x = 24 for 212 - 48 = 164 pixels.
        painter.fillRect(QRect(kOptionDividerInset, height() / 2, width() - 2 * kOptionDividerInset, 1),
                         withOpacity(ZunoContextExtension::colorScheme(this).outline, 0.4));
    }
};

AttachmentOptionsOverlay::AttachmentOptionsOverlay(AttachmentOptionCallbacks callbacks, QWidget* parent)
    : ZunoWidget(parent), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("attachmentOptionsOverlay"));
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    auto* column = new QVBoxLayout(this);
    // With no spacing, the heights simply add up: all four rows and the divider need 4 * 44 + 9 +
    // 12 = 197, the two pickers alone 88 + 12 = 100.
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(0);

    // Whether an image row exists is decided here, once, so its action can call the callback
    // without testing it again.
    if (m_callbacks.onCreateImage) {
        addOption(QStringLiteral("optionCreateImage"), QStringLiteral("Create Image"), ZunoGlyph::star,
                  [this] { m_callbacks.onCreateImage(); });
    }
    if (m_callbacks.onEditImage) {
        addOption(QStringLiteral("optionEditImage"), QStringLiteral("Edit Image"), ZunoGlyph::textFields,
                  [this] {
                      // Editing starts from a picture: once the mode is set, the image picker opens.
                      m_callbacks.onEditImage();
                      if (m_callbacks.onSelectImages) {
                          m_callbacks.onSelectImages();
                      }
                  });
    }
    // One image option is enough to need the divider; with neither, the pickers start the card.
    if (m_callbacks.onCreateImage || m_callbacks.onEditImage) {
        column->addWidget(new Divider(this));
    }
    // The picker rows are added even without a callback, so the test happens at the tap; such a
    // row then only dismisses the card.
    addOption(QStringLiteral("optionSelectFiles"), QStringLiteral("Select Files"), ZunoGlyph::document,
              [this] {
                  if (m_callbacks.onSelectFiles) {
                      m_callbacks.onSelectFiles();
                  }
              });
    addOption(QStringLiteral("optionSelectImages"), QStringLiteral("Select Images"), ZunoGlyph::image,
              [this] {
                  if (m_callbacks.onSelectImages) {
                      m_callbacks.onSelectImages();
                  }
              });
}

// Appends a row at the bottom of the column, so the order of calls in the constructor is the order
// on screen. The constructor must have installed the layout first.
void AttachmentOptionsOverlay::addOption(const QString& objectName, const QString& label, ZunoGlyph glyph,
                                         std::function<void()> action) {
    auto* tile = new OptionTile(
        label, glyph,
        [this, action = std::move(action)] {
            // Copied first: dismissing may tear the card down.
            const std::function<void()> run = action;
            if (m_callbacks.onDismiss) {
                m_callbacks.onDismiss();
            }
            run();
        },
        this);
    tile->setObjectName(objectName);
    layout()->addWidget(tile);
}

QSize AttachmentOptionsOverlay::sizeHint() const {
    const QSize content = ZunoWidget::sizeHint();
    // Short labels still give a card 180 wide and long ones stop at 220; the height follows the
    // rows.
    return {std::clamp(content.width(), kMinWidth, kMaxWidth), content.height()};
}

void AttachmentOptionsOverlay::paintEvent(QPaintEvent*) {
    AnchoredPortal::paintCard(this, kRadius);
}
