/*
 * Turns the shared text dialog into a check that leaves the field's text as it is. start passes
 * the text to the home cubit, and the answer comes back as a state change, through the base's
 * render to renderExtra, which fills the verdict box.
 */
#include "features/home/widgets/text_enhancement/humanize_check_dialog.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/text_enhancement/humanization_result_box.h"

#include <QVBoxLayout>

HumanizeCheckDialog::HumanizeCheckDialog(std::shared_ptr<HomeCubit> home,
                                         const std::optional<QString>& initialText, QWidget* parent)
    : TextToolDialog(std::move(home),
                     {QStringLiteral("Check Humanization"), QStringLiteral("Paste text to check here..."),
                      QStringLiteral("Check"), QStringLiteral("Checking...")},
                     initialText, {}, parent) {
    setObjectName(QStringLiteral("humanizeCheckDialog"));
    m_result = new HumanizationResultBox(card());
    optionsColumn()->addWidget(m_result);
    // Must come after the box is made: it renders at once, and renderExtra uses m_result without a
    // null check.
    finishSetUp();
}

QCoro::Task<> HumanizeCheckDialog::open(QWidget* context, std::shared_ptr<HomeCubit> home,
                                        const std::optional<QString>& initialText) {
    return show(context, new HumanizeCheckDialog(std::move(home), initialText));
}

QCoro::Task<> HumanizeCheckDialog::start(const QString& text) {
    return home().performHumanizationCheck(text);
}

void HumanizeCheckDialog::renderExtra(const HomeState& state) {
    const std::optional<HumanizationResult>& result = state.lastHumanizationCheckResult;
    // With no result, as before the first check or after a clear, the box is hidden and its old
    // contents stay unseen.
    m_result->setVisible(result.has_value());
    if (result) {
        m_result->setResult(*result);
    }
}
