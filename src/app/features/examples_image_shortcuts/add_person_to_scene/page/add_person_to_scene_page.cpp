/*
 * Builds the sheet that collects a person picture, an optional scene picture and an optional scene
 * description. Picks, clears and typed text go from the widgets into the cubit, and each published
 * state comes back through follow to redraw the two pickers. generate turns the cubit's current
 * state into a record and hands it to finishWith as the sheet's result.
 */
#include "features/examples_image_shortcuts/add_person_to_scene/page/add_person_to_scene_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/add_person_to_scene/bloc/add_person_to_scene_cubit.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

AddPersonToScenePage::AddPersonToScenePage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("addPersonToScenePage"),
          {&AppLocalizations::addPersonToSceneTitle, &AppLocalizations::addPersonToSceneTitle,
           &AppLocalizations::addPersonToSceneDescription},
          {QStringLiteral("assets/png/image_bg1.png"), QStringLiteral("assets/png/image_bg2.png")}, parent),
      m_cubit(new AddPersonToSceneCubit(std::move(picker), this)) {
    ImagePickerWidget::Options person;
    person.label = &AppLocalizations::imageOfAPerson;
    person.hint = &AppLocalizations::clearSubjectHint;
    person.isRequired = true;
    person.isSceneImage = false;
    // The callback is a plain function and cannot await the pick, so the task goes to detach
    // instead of being dropped here.
    person.onPick = [this] { detach(m_cubit->pickPersonImage()); };
    person.onClear = [this] { m_cubit->clearPersonImage(); };
    m_person = new ImagePickerWidget(std::move(person), this);
    m_person->setObjectName(QStringLiteral("personImagePicker"));
    addInput(m_person);

    ImagePickerWidget::Options scene;
    scene.label = &AppLocalizations::imageOfTheSceneOptional;
    scene.hint = &AppLocalizations::destinationBackgroundHint;
    scene.isSceneImage = true;
    scene.onPick = [this] { detach(m_cubit->pickSceneImage()); };
    scene.onClear = [this] { m_cubit->clearSceneImage(); };
    m_scene = new ImagePickerWidget(std::move(scene), this);
    m_scene->setObjectName(QStringLiteral("sceneImagePicker"));
    addInput(m_scene);

    ShortcutTextInput::Options description;
    description.title = &AppLocalizations::descriptionOfTheSceneOptional;
    description.fieldHint = &AppLocalizations::sceneDescriptionHint;
    description.maxLines = 3;
    description.onChanged = [this](const QString& text) { m_cubit->updateSceneDescription(text); };
    m_description = new ShortcutTextInput(std::move(description), this);
    m_description->setObjectName(QStringLiteral("sceneDescriptionInput"));
    addInput(m_description);

    // Register this after the pickers are built, because the handler dereferences both pointers
    // and they are null until then. The description is left out: its text only travels from the
    // field to the cubit.
    follow(m_cubit, [this](const AddPersonToSceneState& state) {
        m_person->render(state.personImage, state.isPickingPersonImage);
        m_scene->render(state.sceneImage, state.isPickingSceneImage);
    });
}

AddPersonToScenePage::~AddPersonToScenePage() {
    // This body runs before the base destructors, so the cubit is closed while the page's members
    // still exist.
    m_cubit->close();
}

QCoro::Task<std::optional<SceneGenerationData>> AddPersonToScenePage::show(QWidget* context) {
    return showNew<AddPersonToScenePage, SceneGenerationData>(context);
}

void AddPersonToScenePage::generate() {
    // An empty optional means the cubit refused, and the sheet then stays without a result. The
    // type wrapped here is the one show names as its result, so change both together.
    if (const std::optional<SceneGenerationData> record = m_cubit->prepareGenerationData()) {
        finishWith(QVariant::fromValue(*record));
    }
}
