/*
 * Fits the shared text dialog to rewriting in a persona's voice. The dialog holds the persona by
 * value, names it under the title and passes it to the cubit with the text on each run. The base
 * handles the answer, the field and the handing on of the result.
 */
#include "features/home/widgets/text_enhancement/humanize_dialog.h"

#include "features/home/cubit/home_cubit.h"

#include "shared/widgets/label_text_color.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

HumanizeDialog::HumanizeDialog(std::shared_ptr<HomeCubit> home, PersonaModel selectedPersona,
                               const std::optional<QString>& initialText, ApplyCallback onApply,
                               QWidget* parent)
    : TextToolDialog(std::move(home),
                     {QStringLiteral("Humanize Text"), QStringLiteral("Paste text to humanize here..."),
                      QStringLiteral("Humanize"), QStringLiteral("Humanizing...")},
                     initialText, std::move(onApply), parent),
      m_persona(std::move(selectedPersona)) {
    setObjectName(QStringLiteral("humanizeDialog"));
    m_personaLine = new QLabel(QStringLiteral("As: ") + m_persona.name, card());
    m_personaLine->setObjectName(QStringLiteral("humanizePersonaLine"));
    // Plain text shows a persona's name as typed, even if it contains markup.
    m_personaLine->setTextFormat(Qt::PlainText);
    titleColumn()->addWidget(m_personaLine);
    // Comes last because it calls applyTheme, which styles the persona line. The call reaches this
    // class's override from here; from the base constructor it would not.
    finishSetUp();
}

QCoro::Task<> HumanizeDialog::open(QWidget* context, std::shared_ptr<HomeCubit> home,
                                   PersonaModel selectedPersona, const std::optional<QString>& initialText,
                                   ApplyCallback onApply) {
    return show(context, new HumanizeDialog(std::move(home), std::move(selectedPersona), initialText,
                                            std::move(onApply)));
}

QCoro::Task<> HumanizeDialog::start(const QString& text) {
    // The persona is the one given at construction, so the run matches the name on show.
    return home().performHumanization(m_persona, text);
}

void HumanizeDialog::applyTheme() {
    TextToolDialog::applyTheme();
    // The base part is built before this line exists, so a theme pass that comes early styles the
    // base alone.
    if (m_personaLine == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    m_personaLine->setFont(ZunoContextExtension::font(this, theme.textTheme.bodyMedium));
    setLabelTextColor(m_personaLine, theme.colorScheme.primary);
}
