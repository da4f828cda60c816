/*
 * Fits the shared text dialog to improving a text: it supplies the wording and the cubit call,
 * while the base runs it and shows the answer.
 */
#include "features/home/widgets/text_enhancement/improve_dialog.h"

#include "features/home/cubit/home_cubit.h"

ImproveDialog::ImproveDialog(std::shared_ptr<HomeCubit> home, const QString& initialText,
                             ApplyCallback onApply, QWidget* parent)
    : TextToolDialog(std::move(home),
                     {QStringLiteral("Improve Text"), QStringLiteral("Paste text to improve here..."),
                      QStringLiteral("Improve"), QStringLiteral("Improving...")},
                     initialText, std::move(onApply), parent) {
    setObjectName(QStringLiteral("improveDialog"));
    // Gives the finished dialog its first render and theme, which the base constructor leaves to
    // the derived one.
    finishSetUp();
}

QCoro::Task<> ImproveDialog::open(QWidget* context, std::shared_ptr<HomeCubit> home,
                                  const QString& initialText, ApplyCallback onApply) {
    // An empty onApply is allowed: the base then puts the text into the cubit's prefilled input.
    return show(context, new ImproveDialog(std::move(home), initialText, std::move(onApply)));
}

QCoro::Task<> ImproveDialog::start(const QString& text) {
    return home().performImprovement(text);
}
