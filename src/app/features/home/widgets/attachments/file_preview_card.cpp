/*
 * Builds a card that shows an attachment's name, size and type from hand-placed child widgets,
 * with an optional remove control and a busy veil on top. The constructor creates the children and
 * then runs setBusy and applyTheme; both end in placeParts, as does a resize, so all geometry is
 * worked out in one place. applyTheme also stores the type colour, and paintEvent combines that
 * colour with the type label's geometry to draw the chip behind the text.
 */
#include "features/home/widgets/attachments/file_preview_card.h"

#include "features/home/widgets/attachments/preview_card_parts.h"
#include "shared/widgets/label_text_color.h"
#include "start/theme/color_opacity.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr int kFileCardPadding = 10;
constexpr int kFileTypeChipPaddingX = 6;
constexpr int kFileTypeChipPaddingY = 2;

}  // namespace

FilePreviewCard::FilePreviewCard(AttachmentModel attachment, std::function<void()> onRemove, bool isBusy,
                                 double height, double width, QWidget* parent)
    : ZunoWidget(parent), m_attachment(std::move(attachment)) {
    setObjectName(QStringLiteral("filePreviewCard"));
    setFixedWidth(qRound(width));
    setMaximumHeight(qRound(height));
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("previewName"));
    m_size = new QLabel(m_attachment.formattedSize(), this);
    m_size->setTextFormat(Qt::PlainText);
    m_size->setObjectName(QStringLiteral("previewSize"));
    m_type = new QLabel(fileTypeLabel(m_attachment), this);
    m_type->setTextFormat(Qt::PlainText);
    m_type->setObjectName(QStringLiteral("previewTypeLabel"));
    m_type->setAlignment(Qt::AlignCenter);
    // Without a callback m_remove stays null, which is why setBusy and placeParts test it before
    // use.
    if (onRemove) {
        m_remove = makePreviewRemoveButton(this, std::move(onRemove), false);
    }
    // The veil has to exist before the two calls below, since both use it without a null check.
    // The invalid colour lasts only until applyTheme sets the primary colour.
    m_veil = new PreviewBusyVeil(0.1, QColor(), this);
    setBusy(isBusy);
    applyTheme();
}

void FilePreviewCard::setBusy(bool busy) {
    m_busy = busy;
    m_veil->setVisible(busy);
    if (m_remove) {
        m_remove->setVisible(!busy);
    }
    // Showing or hiding the remove control changes the width left for the name, so the text has to
    // be elided again.
    placeParts();
}

QString FilePreviewCard::fileTypeLabel(const AttachmentModel& attachment) {
    const QString extension = attachment.fileExtension();
    if (!extension.isEmpty()) {
        return extension.toUpper();
    }
    return attachment.type == AttachmentType::document ? QStringLiteral("DOC") : QStringLiteral("FILE");
}

QColor FilePreviewCard::fileTypeColor(const AttachmentModel& attachment, const ColorsExtension* extras,
                                      const QColor& onSurface) {
    const QColor muted = withOpacity(onSurface, 0.7);
    // The type is tested before the extension, so an attachment named like a pdf but not typed as
    // a document stays muted.
    if (attachment.type != AttachmentType::document) {
        return muted;
    }
    const QString extension = attachment.fileExtension();
    if (extension == u"pdf") {
        return extras ? extras->red : QColor(Qt::red);
    }
    if (extension == u"doc" || extension == u"docx") {
        return extras ? extras->cyan : QColor(Qt::blue);
    }
    if (extension == u"xls" || extension == u"xlsx") {
        return extras ? extras->mint : QColor(Qt::green);
    }
    if (extension == u"ppt" || extension == u"pptx") {
        return extras ? extras->orange : QColor(0xFF, 0xA5, 0x00);
    }
    return muted;
}

void FilePreviewCard::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    m_name->setFont(ZunoContextExtension::font(this, text.bodySmall.withWeight(500)));
    setLabelTextColor(m_name, colors.onSurface);
    m_size->setFont(ZunoContextExtension::font(this, text.bodySmall.withSize(10)));
    setLabelTextColor(m_size, withOpacity(colors.onSurface, 0.7));
    m_typeColor = fileTypeColor(m_attachment, ZunoContextExtension::colorExtension(this), colors.onSurface);
    m_type->setFont(ZunoContextExtension::font(this, text.labelSmall.withWeight(600)));
    setLabelTextColor(m_type, m_typeColor);
    m_veil->setSpinnerColor(colors.primary);
    // Placement follows the font changes because eliding and the size hints both depend on the new
    // fonts.
    placeParts();
    update();
}

void FilePreviewCard::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placeParts();
}

void FilePreviewCard::placeParts() {
    // isVisibleTo ignores whether the card itself is on screen yet, so the room is reserved during
    // construction too. In a card 200 wide with a control 18 wide, the text gets 200 - 20 - 22 =
    // 158.
    const int removeWidth = m_remove && m_remove->isVisibleTo(this) ? m_remove->width() + 4 : 0;
    const int textWidth = std::max(0, width() - 2 * kFileCardPadding - removeWidth);
    // Eliding starts from the full name in the model, not from the label's current text, so a
    // widened card gets its characters back.
    m_name->setText(m_name->fontMetrics().elidedText(m_attachment.name, Qt::ElideRight, textWidth));
    const int nameHeight = m_name->sizeHint().height();
    m_name->setGeometry(kFileCardPadding, kFileCardPadding, textWidth, nameHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a name at y 10 with
    // height 16 ends at row 25, and the size starts at 26.
    m_size->setGeometry(kFileCardPadding, m_name->geometry().bottom() + 1, textWidth,
                        m_size->sizeHint().height());
    if (m_remove) {
        m_remove->move(width() - kFileCardPadding - m_remove->width(), kFileCardPadding);
    }
    // The label itself is enlarged to chip size and its text is centred in it, so a 24 x 12 hint
    // becomes 36 x 16. The width is capped so that a long extension stays within the card's
    // padding.
    const QSize chip = m_type->sizeHint() + QSize(2 * kFileTypeChipPaddingX, 2 * kFileTypeChipPaddingY);
    m_type->setGeometry(kFileCardPadding, height() - kFileCardPadding - chip.height(),
                        std::min(chip.width(), width() - 2 * kFileCardPadding), chip.height());
    m_veil->setGeometry(rect());
    m_veil->raise();
}

void FilePreviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A faint edge, so the white tint still reads as a card on a light surface.
    painter.setPen(QPen(withOpacity(ZunoContextExtension::colorScheme(this).outline, 0.3), 1));
    painter.setBrush(QColor(255, 255, 255, 20));
    // The half-pixel inset centres the 1 px outline on the pixel grid and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPreviewCardRadius,
                            kPreviewCardRadius);
    painter.setPen(Qt::NoPen);
    // Multiplying by the colour's own alpha keeps a muted type's chip fainter: an opaque colour
    // gives 0.1, one with alpha 0.7 gives 0.07.
    painter.setBrush(withOpacity(m_typeColor, m_typeColor.alphaF() * 0.1));
    const QRectF chip = m_type->geometry();
    painter.drawRoundedRect(chip, 6, 6);
}
