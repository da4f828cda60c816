/*
 * Builds the sheet that collects an illustration and the colours to change in it. Shared helper
 * functions make both inputs, and this page supplies the callbacks that send picks, clears and
 * typing to the cubit. The cubit's states redraw the picker, and generate passes a complete record
 * on as the result.
 */
#include "features/examples_image_shortcuts/change_illustration_colors/page/change_illustration_colors_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/change_illustration_colors/bloc/change_illustration_colors_cubit.h"
#include "features/examples_image_shortcuts/widgets/illustration_inputs.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

ChangeIllustrationColorsPage::ChangeIllustrationColorsPage(std::shared_ptr<FilePickerService> picker,
                                                           QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("changeIllustrationColorsPage"),
          {&AppLocalizations::changeIllustrationColors, &AppLocalizations::changeIllustrationColorsTitle,
           &AppLocalizations::changeIllustrationColorsDescription},
          {QStringLiteral("assets/png/image_il1.png"), QStringLiteral("assets/png/image_il2.png")}, parent),
      m_cubit(new ChangeIllustrationColorsCubit(std::move(picker), this)) {
    // The helper takes the pick callback first and the clear callback second. The pick is
    // asynchronous, hence detach; the clear takes effect at once.
    m_illustration = makeIllustrationPicker([this] { detach(m_cubit->pickIllustrationImage()); },
                                            [this] { m_cubit->clearIllustrationImage(); }, this);
    addInput(m_illustration);
    m_description = makeIllustrationDescriptionInput(
        &AppLocalizations::describeColorsToChange, &AppLocalizations::colorChangeHint,
        [this](const QString& text) { m_cubit->updateColorChangeDescription(text); }, this);
    addInput(m_description);
    // Typing also emits a state, so this handler redraws the picker on text changes too. It needs
    // m_illustration to be set already.
    follow(m_cubit, [this](const ChangeIllustrationColorsState& state) {
        m_illustration->render(state.illustrationImage, state.isLoadingIllustration);
    });
}

ChangeIllustrationColorsPage::~ChangeIllustrationColorsPage() {
    // The cubit is closed before the base class and the child widgets are torn down.
    m_cubit->close();
}

QCoro::Task<std::optional<IllustrationColorChangeData>> ChangeIllustrationColorsPage::show(QWidget* context) {
    return showNew<ChangeIllustrationColorsPage, IllustrationColorChangeData>(context);
}

void ChangeIllustrationColorsPage::generate() {
    // An incomplete sheet, such as one whose description is only blanks, gives no record here, and
    // the cubit publishes no message for it.
    if (const std::optional<IllustrationColorChangeData> record = m_cubit->buildColorChangeData()) {
        finishWith(QVariant::fromValue(*record));
    }
}
