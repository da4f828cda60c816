/*
 * Keeps one process-wide opener callback and forwards requests to it; while the opener is empty, a
 * request only logs a warning and returns.
 */
#include "shared/services/feedback_form.h"

#include "core/helpers/log_helper.h"

namespace {

FeedbackForm::Opener& feedbackFormOpener() {
    static FeedbackForm::Opener opener;
    return opener;
}

}  // namespace

void FeedbackForm::setOpener(Opener opener) {
    feedbackFormOpener() = std::move(opener);
}

void FeedbackForm::open(QWidget* context) {
    if (!feedbackFormOpener()) {
        logWarning(QStringLiteral("No feedback form is hosted by the app"));
        return;
    }
    feedbackFormOpener()(context);
}
