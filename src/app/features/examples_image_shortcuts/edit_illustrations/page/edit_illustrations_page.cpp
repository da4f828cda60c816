/*
 * Builds the sheet from an illustration picker and a description field and connects both to a
 * cubit. Input travels from the widgets' callbacks into the cubit; state changes come back through
 * follow(), which redraws the picker. When the user generates, the cubit supplies a record and the
 * sheet finishes with it.
 */
#include "features/examples_image_shortcuts/edit_illustrations/page/edit_illustrations_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/edit_illustrations/bloc/edit_illustrations_cubit.h"
#include "features/examples_image_shortcuts/widgets/illustration_inputs.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

EditIllustrationsPage::EditIllustrationsPage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("editIllustrationsPage"),
          {&AppLocalizations::editIllustrations, &AppLocalizations::editIllustrations,
           &AppLocalizations::editIllustrationsDescription},
          {QStringLiteral("assets/png/image_ilc1.png"), QStringLiteral("assets/png/image_ilc2.png")}, parent),
      m_cubit(new EditIllustrationsCubit(std::move(picker), this)) {
    // The cubit already exists here, as the initialiser list created it. Picking is a coroutine,
    // so it is detached instead of awaited in the click callback.
    m_illustration = makeIllustrationPicker([this] { detach(m_cubit->pickIllustrationImage()); },
                                            [this] { m_cubit->clearIllustrationImage(); }, this);
    addInput(m_illustration);
    m_description = makeIllustrationDescriptionInput(
        &AppLocalizations::describeTheChange, &AppLocalizations::editChangeHint,
        [this](const QString& text) { m_cubit->updateChangeDescription(text); }, this);
    addInput(m_description);
    // Both inputs are created before this call because the callback dereferences the picker. The
    // description is not written back: the field already shows what it reported.
    follow(m_cubit, [this](const EditIllustrationsState& state) {
        m_illustration->render(state.illustrationImage, state.isLoadingIllustration);
    });
}

// Closes the cubit while the page is still whole, before the base destructors delete the child
// widgets that its state callback draws on.
EditIllustrationsPage::~EditIllustrationsPage() {
    m_cubit->close();
}

QCoro::Task<std::optional<EditIllustrationData>> EditIllustrationsPage::show(QWidget* context) {
    return showNew<EditIllustrationsPage, EditIllustrationData>(context);
}

void EditIllustrationsPage::generate() {
    // An incomplete state gives no record, so finishWith() is not called and no message is set.
    if (const std::optional<EditIllustrationData> record = m_cubit->buildEditIllustrationData()) {
        finishWith(QVariant::fromValue(*record));
    }
}
