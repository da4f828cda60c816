/*
 * Builds the sheet from a subject picker and a description field, both marked as required, and
 * connects them to a cubit. Callbacks carry picks, clears and typing into the cubit, and follow()
 * brings the state back to redraw the picker. Generating asks the cubit for a record, which either
 * ends the sheet or leaves a message in the cubit's state.
 */
#include "features/examples_image_shortcuts/remove_objects/page/remove_object_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/remove_objects/bloc/remove_object_cubit.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

RemoveObjectPage::RemoveObjectPage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("removeObjectPage"),
          {&AppLocalizations::removeObjects, &AppLocalizations::removeObjects,
           &AppLocalizations::removeObjectsDescription},
          {QStringLiteral("assets/png/image_rim1.png"), QStringLiteral("assets/png/image_rim2.png")}, parent),
      m_cubit(new RemoveObjectCubit(std::move(picker), this)) {
    ImagePickerWidget::Options subject;
    subject.label = &AppLocalizations::imageOfTheSubject;
    subject.hint = &AppLocalizations::imageWithObjectToRemove;
    subject.isRequired = true;
    // The callbacks capture the page and go through m_cubit, which the initialiser list has
    // already set. The pick is a coroutine and is detached, since a click callback has nothing to
    // await it with.
    subject.onPick = [this] { detach(m_cubit->pickSubjectImage()); };
    subject.onClear = [this] { m_cubit->clearSubjectImage(); };
    // The options are moved into the widget, so each one has to be set above this line.
    m_subject = new ImagePickerWidget(std::move(subject), this);
    m_subject->setObjectName(QStringLiteral("subjectImagePicker"));
    addInput(m_subject);

    ShortcutTextInput::Options description;
    description.title = &AppLocalizations::describeWhatToRemove;
    // This flag only configures the widget; whether a request can be made is decided by
    // canGenerate() in the state.
    description.isRequired = true;
    description.fieldHint = &AppLocalizations::objectDescriptionHint;
    description.maxLines = 3;
    description.onChanged = [this](const QString& text) { m_cubit->updateObjectDescription(text); };
    m_description = new ShortcutTextInput(std::move(description), this);
    m_description->setObjectName(QStringLiteral("objectDescriptionInput"));
    addInput(m_description);

    // Comes after the widgets are created because the callback uses m_subject. The typed text is
    // left out, as the field is its source.
    follow(m_cubit, [this](const RemoveObjectState& state) {
        m_subject->render(state.subjectImage, state.isPickingImage);
    });
}

// The body runs before the base destructors delete the child widgets, so the cubit is closed while
// the picker still exists.
RemoveObjectPage::~RemoveObjectPage() {
    m_cubit->close();
}

// The record type named here is the one generate() packs into its QVariant; change both together.
QCoro::Task<std::optional<RemoveObjectData>> RemoveObjectPage::show(QWidget* context) {
    return showNew<RemoveObjectPage, RemoveObjectData>(context);
}

void RemoveObjectPage::generate() {
    if (const std::optional<RemoveObjectData> record = m_cubit->prepareGenerationData()) {
        finishWith(QVariant::fromValue(*record));
    }
}
