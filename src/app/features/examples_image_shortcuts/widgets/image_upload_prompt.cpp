/*
 * Stacks the button, the icon and the upload line of an empty box. The constructor fixes the
 * layout and the pick callback, and applyTheme fills in the localized texts, the label's font and
 * its colour.
 */
#include "features/examples_image_shortcuts/widgets/image_upload_prompt.h"

#include "features/examples_image_shortcuts/widgets/add_circle_icon.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

ImageUploadPrompt::ImageUploadPrompt(std::function<void()> onPick, int iconSide, QWidget* parent)
    : ZunoWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // This stretch and the equal one after the label share the spare height, which centres the
    // group vertically.
    column->addStretch(1);
    ZunoButton::Options choose;
    choose.onPressed = std::move(onPick);
    choose.icon = ZunoGlyph::image;
    choose.iconSize = 18;
    choose.height = 40;
    choose.style = ZunoButtonStyle::outlined;
    m_choose = new ZunoButton(std::move(choose), this);
    m_choose->setObjectName(QStringLiteral("chooseFromLibraryButton"));
    column->addWidget(m_choose, 0, Qt::AlignHCenter);
    column->addWidget(new AddCircleIcon(iconSide, this), 0, Qt::AlignHCenter);
    m_dropText = new QLabel(this);
    m_dropText->setTextFormat(Qt::PlainText);
    m_dropText->setObjectName(QStringLiteral("imagePickerDropText"));
    m_dropText->setAlignment(Qt::AlignCenter);
    m_dropText->setWordWrap(true);
    // The label takes no mouse events, so a tap on the words reaches the widget beneath instead of
    // ending here.
    m_dropText->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_dropText);
    column->addStretch(1);
    applyTheme();
}

QWidget* ImageUploadPrompt::chooseButton() const {
    return m_choose;
}

void ImageUploadPrompt::applyTheme() {
    // m_dropText is created after m_choose, so a set m_dropText means both can be used. Without a
    // localization scope the texts stay unset until a later call finds one.
    if (m_dropText == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_choose->setText(texts.chooseFromLibrary());
    m_dropText->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    m_dropText->setText(texts.uploadDragDrop());
    setLabelTextColor(m_dropText, theme.colorScheme.onSurfaceVariant);
}
