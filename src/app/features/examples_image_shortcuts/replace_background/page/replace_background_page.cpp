/*
 * Builds the sheet from two pickers and a description field and connects them to a cubit that
 * holds the state. Each picker has its own pick, clear and busy flag, so one can change without
 * touching the other. A refused file is reported through the pick's own result, not through the
 * state, and the page passes that result on to a toast. Generating reads the state directly and
 * finishes only when a subject and some form of background are there.
 */
#include "features/examples_image_shortcuts/replace_background/page/replace_background_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/replace_background/bloc/replace_background_cubit.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

ReplaceBackgroundPage::ReplaceBackgroundPage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("replaceBackgroundPage"),
          {&AppLocalizations::swapBackgrounds, &AppLocalizations::swapBackgrounds,
           &AppLocalizations::swapBackgroundsDescription},
          {QStringLiteral("assets/png/image_sv1.png"), QStringLiteral("assets/png/image_sv2.png")}, parent),
      m_cubit(new ReplaceBackgroundCubit(std::move(picker), this)) {
    ImagePickerWidget::Options subject;
    subject.label = &AppLocalizations::imageOfTheSubject;
    subject.hint = &AppLocalizations::subjectImageHint;
    subject.isRequired = true;
    // The cubit's task yields the reason a file was not taken. toastRefusal() wraps that task, and
    // the wrapped task is detached because the click callback cannot await it.
    subject.onPick = [this] { detach(toastRefusal(m_cubit->pickSubjectImage())); };
    subject.onClear = [this] { m_cubit->clearSubjectImage(); };
    m_subject = new ImagePickerWidget(std::move(subject), this);
    m_subject->setObjectName(QStringLiteral("subjectImagePicker"));
    addInput(m_subject);

    // Neither this picker nor the description is marked as required, as either one is enough for
    // the background. The rule that at least one must be given is kept by canGenerate().
    ImagePickerWidget::Options background;
    background.label = &AppLocalizations::imageOfTheBackgroundOptional;
    background.hint = &AppLocalizations::backgroundImageHint;
    background.onPick = [this] { detach(toastRefusal(m_cubit->pickBackgroundImage())); };
    background.onClear = [this] { m_cubit->clearBackgroundImage(); };
    m_background = new ImagePickerWidget(std::move(background), this);
    m_background->setObjectName(QStringLiteral("backgroundImagePicker"));
    addInput(m_background);

    ShortcutTextInput::Options description;
    description.title = &AppLocalizations::describeTheBackgroundOptional;
    description.fieldHint = &AppLocalizations::backgroundDescriptionHint;
    description.maxLines = 3;
    // Passes on the text as typed, blanks included; it is trimmed only inside canGenerate().
    description.onChanged = [this](const QString& text) { m_cubit->updateBackgroundDescription(text); };
    m_description = new ShortcutTextInput(std::move(description), this);
    m_description->setObjectName(QStringLiteral("backgroundDescriptionInput"));
    addInput(m_description);

    // Both pickers must exist before this call, because the callback redraws the two of them on
    // each state it receives, whichever one changed.
    follow(m_cubit, [this](const ReplaceBackgroundState& state) {
        m_subject->render(state.subjectImage, state.isLoadingSubject);
        m_background->render(state.backgroundImage, state.isLoadingBackground);
    });
}

// Closes the cubit before the base destructors delete the child widgets, so the pickers used by
// the state callback are still there.
ReplaceBackgroundPage::~ReplaceBackgroundPage() {
    m_cubit->close();
}

// The second type must stay the one that generate() wraps in its QVariant.
QCoro::Task<std::optional<BackgroundReplacementData>> ReplaceBackgroundPage::show(QWidget* context) {
    return showNew<ReplaceBackgroundPage, BackgroundReplacementData>(context);
}

void ReplaceBackgroundPage::generate() {
    const ReplaceBackgroundState& state = m_cubit->state();
    // Guards the dereference of subjectImage below. A subject with the text "beach" passes without
    // a background picture; a subject with only blanks typed does not, and the call then does
    // nothing.
    if (state.canGenerate()) {
        // The record is filled with copies before finishWith() is entered, so the result does not
        // refer back to the cubit's state.
        finishWith(QVariant::fromValue(BackgroundReplacementData{*state.subjectImage, state.backgroundImage,
                                                                 state.backgroundDescription}));
    }
}
