/*
 * Collects a source picture, a description and an optional reference picture, and returns them as
 * one request. The two pictures live in the page, while the description stays in its text field
 * and is read from there when needed. Picking, clearing and typing all end in refresh(), which
 * pushes the pictures into their sections and updates the button and the hint. generate() closes
 * the cycle by passing a ReplaceElementData to finishWith(), the result type that show() names for
 * its caller.
 */
#include "features/examples_image_shortcuts/replace_element/page/replace_element_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/replace_element/page/element_image_section.h"
#include "features/examples_image_shortcuts/widgets/image_picking.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ReplaceElementPage::ReplaceElementPage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("replaceElementPage"),
          {&AppLocalizations::replaceElement, nullptr, &AppLocalizations::replaceElementDescription},
          {QStringLiteral("assets/png/image_rp1.png"), QStringLiteral("assets/png/image_rp2.png")}, parent),
      m_picker(std::move(picker)) {
    // Both sections share pickInto() and setImage(); the pointer to member tells these which of
    // the two pictures to write. Picking is a coroutine, so it is detached rather than awaited in
    // the plain callback.
    m_sourceSection =
        new ElementImageSection({&AppLocalizations::uploadImage, QStringLiteral("Required"),
                                 [this] { detach(pickInto(&ReplaceElementPage::m_sourceImage)); },
                                 [this] { setImage(&ReplaceElementPage::m_sourceImage, std::nullopt); }},
                                this);
    m_sourceSection->setObjectName(QStringLiteral("sourceImageSection"));
    addInput(m_sourceSection);

    ShortcutTextInput::Options description;
    description.title = &AppLocalizations::describeReplacement;
    description.fieldHint = &AppLocalizations::replaceElementPlaceholder;
    description.maxLines = 3;
    description.onChanged = [this](const QString&) { refresh(); };
    m_description = new ShortcutTextInput(std::move(description), this);
    m_description->setObjectName(QStringLiteral("replacementDescriptionInput"));
    addInput(m_description);

    m_referenceSection = new ElementImageSection(
        {&AppLocalizations::replacementImageOptional, QStringLiteral("Optional - for better accuracy"),
         [this] { detach(pickInto(&ReplaceElementPage::m_referenceImage)); },
         [this] { setImage(&ReplaceElementPage::m_referenceImage, std::nullopt); }},
        this);
    m_referenceSection->setObjectName(QStringLiteral("referenceImageSection"));
    addInput(m_referenceSection);

    auto* finish = new QWidget(this);
    auto* finishColumn = new QVBoxLayout(finish);
    finishColumn->setContentsMargins(0, 4, 0, 0);
    finishColumn->setSpacing(10);
    ZunoButton::Options generate;
    generate.text = QStringLiteral("Generate");
    generate.height = 52;
    // The explicit this-> is needed because the local options variable named generate hides the
    // method.
    generate.onPressed = [this] { this->generate(); };
    m_generateButton = new ZunoButton(std::move(generate), finish);
    m_generateButton->setObjectName(QStringLiteral("replaceElementGenerateButton"));
    finishColumn->addWidget(m_generateButton);
    m_hintLine = new QLabel(finish);
    m_hintLine->setTextFormat(Qt::PlainText);
    m_hintLine->setObjectName(QStringLiteral("replaceElementHint"));
    m_hintLine->setAlignment(Qt::AlignCenter);
    m_hintLine->setWordWrap(true);
    finishColumn->addWidget(m_hintLine);
    addInput(finish);
    // refresh() uses both sections, the button and the hint line without null checks, so it can
    // run only after all of them are built. This first call leaves the button disabled and asks
    // for the source picture.
    refresh();
    applyTheme();
}

QCoro::Task<std::optional<ReplaceElementData>> ReplaceElementPage::show(QWidget* context) {
    return showNew<ReplaceElementPage, ReplaceElementData>(context);
}

// Spaces at either end do not count: "  cat " trims to 3 characters and fails, "a cat" has 5 and
// passes. The size is in UTF-16 units, so an emoji may count as two.
bool ReplaceElementPage::isValid() const {
    return m_sourceImage && m_description->field()->text().trimmed().size() >= kMinDescriptionLength;
}

QCoro::Task<> ReplaceElementPage::pickInto(std::optional<AttachmentModel> ReplaceElementPage::*into) {
    // The page may be destroyed while the dialog is open, so no member may be touched after the
    // co_await until this pointer is checked. `into` stays usable because it names a member and is
    // not an address inside the page.
    QPointer self(this);
    const PickedImage picked = co_await pickOneImage(m_picker);
    if (!self) {
        co_return;
    }
    // When there is neither a picture nor a refusal, nothing changes and an earlier picture stays.
    if (picked.image) {
        setImage(into, picked.image);
    } else if (picked.refusal) {
        GlobalMessageService::show(MessageType::error, *picked.refusal);
    }
}

void ReplaceElementPage::setImage(std::optional<AttachmentModel> ReplaceElementPage::*image,
                                  std::optional<AttachmentModel> value) {
    // Passing std::nullopt clears the picture. Writing the member must come before refresh(),
    // which reads it.
    this->*image = std::move(value);
    refresh();
}

// Runs on each edit of the description as well; that stays cheap for the pictures because a
// section rebuilds its preview only when the picture id changes.
void ReplaceElementPage::refresh() {
    m_sourceSection->render(m_sourceImage);
    m_referenceSection->render(m_referenceImage);
    const bool valid = isValid();
    m_generateButton->setButtonEnabled(valid);
    m_hintLine->setVisible(!valid);
    // The missing picture is named first: with no source and a short description, just the upload
    // message shows. The text is set even when the sheet is valid, but the line is hidden then.
    m_hintLine->setText(!m_sourceImage ? QStringLiteral("Please upload a source image")
                                       : QStringLiteral("Please describe what you want to replace (minimum 5 "
                                                        "characters)"));
}

void ReplaceElementPage::generate() {
    // Checked again here because this overrides a base method and the button need not be its only
    // caller; without a source picture the dereference below would be undefined.
    if (isValid()) {
        finishWith(QVariant::fromValue(
            ReplaceElementData{*m_sourceImage, m_description->field()->text().trimmed(), m_referenceImage}));
    }
}

void ReplaceElementPage::applyTheme() {
    ImageShortcutPage::applyTheme();
    // The hint line is the last widget the constructor builds; until it exists there is nothing of
    // this class to style.
    if (m_hintLine == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    m_hintLine->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    setLabelTextColor(m_hintLine, theme.colorScheme.error);
}
