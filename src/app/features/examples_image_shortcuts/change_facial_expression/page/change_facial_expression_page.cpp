/*
 * Builds the sheet that collects a person picture and a text describing the wanted expression,
 * both required. The widgets report picks, clears and typing to the cubit, which keeps the only
 * copy of the input that generate reads. Published states flow back to the picker, and a complete
 * record leaves through finishWith.
 */
#include "features/examples_image_shortcuts/change_facial_expression/page/change_facial_expression_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/change_facial_expression/bloc/change_facial_expression_cubit.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

ChangeFacialExpressionPage::ChangeFacialExpressionPage(std::shared_ptr<FilePickerService> picker,
                                                       QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("changeFacialExpressionPage"),
          {&AppLocalizations::changeFacialExpression, &AppLocalizations::changeFacialExpression,
           &AppLocalizations::changeFacialExpressionDescription},
          {QStringLiteral("assets/png/image_emo1.jpg"), QStringLiteral("assets/png/image_emo2.jpg")}, parent),
      m_cubit(new ChangeFacialExpressionCubit(std::move(picker), this)) {
    ImagePickerWidget::Options person;
    person.label = &AppLocalizations::imageOfAPerson;
    person.hint = &AppLocalizations::selectPersonImageHint;
    person.isRequired = true;
    // The pick is a coroutine started from a plain callback, so detach takes over the task that
    // nobody here can await.
    person.onPick = [this] { detach(m_cubit->pickPersonImage()); };
    person.onClear = [this] { m_cubit->clearPersonImage(); };
    m_person = new ImagePickerWidget(std::move(person), this);
    m_person->setObjectName(QStringLiteral("personImagePicker"));
    addInput(m_person);

    ShortcutTextInput::Options expressions;
    expressions.title = &AppLocalizations::describeNewFacialExpression;
    expressions.isRequired = true;
    expressions.fieldHint = &AppLocalizations::facialExpressionHint;
    expressions.maxLines = 2;
    expressions.onChanged = [this](const QString& text) { m_cubit->updateExpressions(text); };
    m_expressions = new ShortcutTextInput(std::move(expressions), this);
    m_expressions->setObjectName(QStringLiteral("expressionsInput"));
    addInput(m_expressions);

    // Only the picker is redrawn. The text field is the source of its own text, so writing it back
    // on every keystroke is not needed. m_person must be set before this handler can run.
    follow(m_cubit, [this](const ChangeFacialExpressionState& state) {
        m_person->render(state.personImage, state.isPickingImage);
    });
}

ChangeFacialExpressionPage::~ChangeFacialExpressionPage() {
    // Closing happens here, ahead of the base destructors, while the members used by the follow
    // handler are still alive.
    m_cubit->close();
}

QCoro::Task<std::optional<ExpressionChangeData>> ChangeFacialExpressionPage::show(QWidget* context) {
    return showNew<ChangeFacialExpressionPage, ExpressionChangeData>(context);
}

void ChangeFacialExpressionPage::generate() {
    // When the picture or the text is missing, the cubit publishes a message and returns nothing,
    // so finishWith is skipped and the user can complete the input.
    if (const std::optional<ExpressionChangeData> record = m_cubit->prepareGenerationData()) {
        finishWith(QVariant::fromValue(*record));
    }
}
