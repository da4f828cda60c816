/*
 * Shows one box in one of three states: an upload prompt, a spinner, or the chosen picture with a
 * remove button. The owner drives it through render(), and user actions only call onPick or
 * onClear, so nothing changes on screen until the owner renders again. The prompt and the spinner
 * live as long as the box and are shown or hidden, while the picture and its button are created
 * and deleted as needed.
 */
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"

#include "features/examples_image_shortcuts/widgets/image_upload_prompt.h"
#include "features/examples_image_shortcuts/widgets/picked_image_content.h"
#include "features/examples_image_shortcuts/widgets/picture_overlay_button.h"
#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kRemoveButtonInset = 8;

}  // namespace

ImagePickerWidget::ImagePickerWidget(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_titleRow = new ShortcutTitleRow(m_options.label, m_options.isRequired, this);
    column->addWidget(m_titleRow);
    m_hint = new QLabel(this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setObjectName(QStringLiteral("imagePickerHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addSpacing(4);

    // Shared by the box and the prompt inside it. A pick is refused while loading and while a
    // picture is held, so replacing a picture means removing it first.
    const auto pick = [this] {
        if (!m_loading && !m_image && m_options.onPick) {
            m_options.onPick();
        }
    };
    ShortcutBox::Options box;
    box.onTap = pick;
    box.onResize = [this] { placeBoxChildren(); };
    m_box = new ShortcutBox(std::move(box), this);
    m_box->setObjectName(QStringLiteral("imagePickerBox"));
    m_box->setFixedHeight(kBoxHeight);
    column->addWidget(m_box);

    m_empty = new ImageUploadPrompt(pick, 28, m_box);
    m_empty->setObjectName(QStringLiteral("imagePickerEmpty"));

    m_spinner = new ZunoLoading(14, m_box);
    m_spinner->setObjectName(QStringLiteral("imagePickerSpinner"));
    m_spinner->hide();
    render(std::nullopt, false);
    applyTheme();
}

QWidget* ImagePickerWidget::chooseButton() const {
    return m_empty->chooseButton();
}

// The illustration flag wins over the scene flag. An unset scene flag adds nothing, whereas false
// is written out: "/tmp/a.png" becomes "image path: /tmp/a.png, for scene: false".
QString ImagePickerWidget::logLineFor(const AttachmentModel& image) const {
    if (m_options.isIllustration) {
        return QStringLiteral("illustration image path: ") + image.path;
    }
    QString line = QStringLiteral("image path: ") + image.path;
    if (m_options.isSceneImage) {
        line += QStringLiteral(", for scene: ") +
                (*m_options.isSceneImage ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return line;
}

void ImagePickerWidget::render(const std::optional<AttachmentModel>& image, bool isLoading) {
    // Must be worked out before m_image is overwritten. Two empty values count as the same, and
    // two pictures do when their ids match.
    const bool sameImage = image.has_value() == m_image.has_value() && (!image || image->id == m_image->id);
    m_image = image;
    m_loading = isLoading;
    const bool showsPicture = image && !isLoading;
    // Loading drops the picture widgets even if the picture stays the same, so they are built anew
    // when loading ends. A repeated call with the same picture and no loading keeps them.
    if (!showsPicture || !sameImage) {
        delete m_content;
        m_content = nullptr;
        delete m_remove;
        m_remove = nullptr;
    }
    if (showsPicture && m_content == nullptr) {
        // One pixel inside the box on each side, hence the radius smaller by one.
        m_content = new PickedImageContent(*image, logLineFor(*image), kBoxRadius - 1, m_box);
        m_content->show();
        m_remove = new PictureOverlayButton(
            ZunoGlyph::close, QStringLiteral("Remove image"),
            [this] {
                if (m_options.onClear) {
                    m_options.onClear();
                }
            },
            m_box);
        m_remove->setObjectName(QStringLiteral("removeImageButton"));
        m_remove->show();
        m_remove->raise();
    }
    m_empty->setVisible(!image && !isLoading);
    m_spinner->setVisible(isLoading);
    // A busy box looks empty; the pick it would start is refused while busy.
    m_box->setFilled(showsPicture);
    placeBoxChildren();
}

void ImagePickerWidget::placeBoxChildren() {
    // The spinner is the last child built, so this covers resize calls that arrive during
    // construction, before the prompt or m_box is set.
    if (m_spinner == nullptr) {
        return;
    }
    m_empty->setGeometry(m_box->rect());
    m_spinner->move((m_box->width() - m_spinner->width()) / 2, (m_box->height() - m_spinner->height()) / 2);
    if (m_content != nullptr) {
        m_content->setGeometry(m_box->rect().adjusted(1, 1, -1, -1));
    }
    // The button exists only along with a picture, so it has nothing to place in the other two
    // states.
    if (m_remove != nullptr) {
        m_remove->move(m_box->width() - m_remove->width() - kRemoveButtonInset, kRemoveButtonInset);
    }
}

void ImagePickerWidget::applyTheme() {
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_hint->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    // The hint is looked up here rather than in the constructor, because the texts need a
    // localization scope.
    m_hint->setText(m_options.hint(texts));
    setLabelTextColor(m_hint, theme.colorScheme.onSurfaceVariant);
}
