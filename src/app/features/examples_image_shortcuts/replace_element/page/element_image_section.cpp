/*
 * Lays out a titled picture section whose column holds two boxes of equal height, an upload box
 * and a preview box, with one hidden whenever the other is set visible. The section never stores
 * the picture: taps and button presses go out through the option callbacks, and the owner answers
 * by calling render() with the picture it now holds. render() remembers just the id it last showed
 * and rebuilds the preview's children when that id changes. Placement runs after each render() and
 * on each resize of the preview box. Fonts, colours and the localized texts come from
 * applyTheme(), so the title and the paste line stay empty until it has found a localization
 * scope.
 */
#include "features/examples_image_shortcuts/replace_element/page/element_image_section.h"

#include "features/examples_image_shortcuts/widgets/picked_image_content.h"
#include "features/examples_image_shortcuts/widgets/picture_overlay_button.h"
#include "features/examples_image_shortcuts/widgets/shortcut_box.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/wrap_layout.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Distance of the overlay buttons from the top of the preview box and of the close button from its
// right edge.
constexpr int kElementButtonInset = 6;
constexpr int kElementUploadIconSide = 48;

// An arrow rising out of a tray, in the muted text colour.
class UploadIcon : public ZunoWidget {
public:
    explicit UploadIcon(QWidget* parent) : ZunoWidget(parent) {
        setFixedSize(kElementUploadIconSide, kElementUploadIconSide);
        // A press on the icon must reach the upload box beneath it, which holds the tap handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = width();
        // The stroke scales with the icon: 48 * 0.075 gives a pen 3.6 wide.
        painter.setPen(QPen(ZunoContextExtension::colorScheme(this).onSurfaceVariant, side * 0.075,
                            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // Maps fractions of the side to widget coordinates, so the drawing keeps its shape at
        // another size; at(0.5, 0.16) is (24, 7.68) for a side of 48.
        const auto at = [side](double x, double y) { return QPointF(x * side, y * side); };
        painter.drawLine(at(0.5, 0.16), at(0.5, 0.62));
        painter.drawPolyline(QList<QPointF>{at(0.3, 0.36), at(0.5, 0.16), at(0.7, 0.36)});
        painter.drawPolyline(QList<QPointF>{at(0.18, 0.6), at(0.18, 0.82), at(0.82, 0.82), at(0.82, 0.6)});
    }
};

}  // namespace

ElementImageSection::ElementImageSection(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The tag moves under the title when the two do not fit side by side; only a title wider than the
    // section is cut.
    auto* titleRow = new WrapLayout(6, 2);
    m_title = new ElidedLabel(QString(), 1, this);
    m_title->setObjectName(QStringLiteral("elementSectionTitle"));
    // As wide as its whole text asks, so the row can tell when the tag must go under it.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleRow->addWidget(m_title);
    m_tag = new QLabel(m_options.tag, this);
    m_tag->setTextFormat(Qt::PlainText);
    m_tag->setObjectName(QStringLiteral("elementSectionTag"));
    titleRow->addWidget(m_tag);
    column->addLayout(titleRow);

    ShortcutBox::Options upload;
    upload.emptyOutline = 2;
    // Copied rather than moved, because render() hands the same callback to the edit button later.
    upload.onTap = m_options.onPick;
    m_upload = new ShortcutBox(std::move(upload), this);
    m_upload->setObjectName(QStringLiteral("elementUploadBox"));
    m_upload->setFixedHeight(kBoxHeight);
    auto* uploadColumn = new QVBoxLayout(m_upload);
    uploadColumn->setContentsMargins(12, 12, 12, 12);
    uploadColumn->setSpacing(2);
    // This stretch and the equal one after the labels keep the icon and the lines centred
    // vertically in the fixed height.
    uploadColumn->addStretch(1);
    uploadColumn->addWidget(new UploadIcon(m_upload), 0, Qt::AlignHCenter);
    uploadColumn->addSpacing(10);
    m_uploadLine = new QLabel(QStringLiteral("Upload, drag & drop"), m_upload);
    m_uploadLine->setTextFormat(Qt::PlainText);
    m_uploadLine->setObjectName(QStringLiteral("elementUploadText"));
    m_pasteLine = new QLabel(m_upload);
    m_pasteLine->setTextFormat(Qt::PlainText);
    m_pasteLine->setObjectName(QStringLiteral("elementPasteText"));
    // Like the icon, both lines let the mouse through, so the whole box acts as one tap target.
    // They wrap, since a narrow section may not hold them on one line.
    for (QLabel* line : {m_uploadLine, m_pasteLine}) {
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        uploadColumn->addWidget(line);
    }
    uploadColumn->addStretch(1);
    column->addWidget(m_upload);

    ShortcutBox::Options preview;
    preview.filledOutline = 1;
    // This may run before a picture exists, even before m_preview is set; placePreviewChildren()
    // returns on a null m_content before it reads m_preview.
    preview.onResize = [this] { placePreviewChildren(); };
    auto* previewBox = new ShortcutBox(std::move(preview), this);
    previewBox->setFilled(true);
    m_preview = previewBox;
    m_preview->setFixedHeight(kBoxHeight);
    m_preview->setObjectName(QStringLiteral("elementPreviewBox"));
    column->addWidget(m_preview);
    // No id is stored yet, so this call builds nothing and just shows the upload box and hides the
    // preview.
    render(std::nullopt);
    applyTheme();
}

// Compares ids, not pictures: a call with the id already shown keeps the existing widgets, which
// lets the owner call this on every change of its form. A picture that changed under the same id
// would therefore not be reloaded. Going from "a" to "b" deletes and rebuilds all three children;
// going from "a" to nothing just deletes them.
void ElementImageSection::render(const std::optional<AttachmentModel>& image) {
    const std::optional<QString> id = image ? std::optional(image->id) : std::nullopt;
    if (id != m_shownId) {
        m_shownId = id;
        // The three pointers are cleared and set together, so a null m_content also means that
        // there are no buttons.
        delete m_content;
        m_content = nullptr;
        delete m_edit;
        m_edit = nullptr;
        delete m_close;
        m_close = nullptr;
        if (image) {
            // The radius is one less than the box's because the content sits one pixel inside it,
            // leaving the outline visible around the picture.
            m_content = new PickedImageContent(*image, std::nullopt, ShortcutBox::kRadius - 1, m_preview,
                                               PickedImageContent::Source::fileOnly);
            // Qt keeps a child hidden when it is added to a parent that is already visible, so
            // each new child needs its own show().
            m_content->show();
            m_edit = new PictureOverlayButton(ZunoGlyph::edit, QStringLiteral("Choose another image"),
                                              m_options.onPick, m_preview);
            m_edit->setObjectName(QStringLiteral("editImageButton"));
            m_edit->show();
            m_close = new PictureOverlayButton(ZunoGlyph::close, QStringLiteral("Remove image"),
                                               m_options.onClear, m_preview);
            m_close->setObjectName(QStringLiteral("removeImageButton"));
            m_close->show();
        }
    }
    m_upload->setVisible(!image);
    m_preview->setVisible(image.has_value());
    // Freshly built children have no position yet, and the box need not resize to trigger one.
    placePreviewChildren();
}

void ElementImageSection::placePreviewChildren() {
    if (m_content == nullptr) {
        return;
    }
    m_content->setGeometry(m_preview->rect().adjusted(1, 1, -1, -1));
    const int top = kElementButtonInset;
    // Works from the right edge inwards, so the close button must be placed before the edit
    // button, which reads its x. With a box 300 wide and buttons 32 wide, close lands at 300 - 6 -
    // 32 = 262 and edit at 262 - 6 - 32 = 224.
    m_close->move(m_preview->width() - kElementButtonInset - m_close->width(), top);
    m_edit->move(m_close->x() - 6 - m_edit->width(), top);
    m_edit->raise();
    m_close->raise();
}

void ElementImageSection::applyTheme() {
    // The paste line is the last label the constructor builds, so once it exists the other labels
    // used below exist too.
    if (m_pasteLine == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.titleSmall);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setFullText(m_options.title(texts));
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    m_tag->setFont(ZunoContextExtension::font(this, theme.textTheme.labelSmall));
    // Beside the title the tag stands on the title's middle.
    m_tag->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The title's font and text feed its size hint, so both must be set before this line.
    m_tag->setMinimumHeight(m_title->sizeHint().height());
    setLabelTextColor(m_tag, theme.colorScheme.onSurfaceVariant);
    m_uploadLine->setFont(ZunoContextExtension::font(this, theme.textTheme.bodyMedium));
    setLabelTextColor(m_uploadLine, theme.colorScheme.onSurface);
    m_pasteLine->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    m_pasteLine->setText(texts.orPasteImage());
    setLabelTextColor(m_pasteLine, theme.colorScheme.onSurfaceVariant);
}
