#pragma once

#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

#include "data/models/persona_model.h"

/// Rewrites a text in the voice of the selected persona, whose name stands under the title.
class HumanizeDialog : public TextToolDialog {
    Q_OBJECT

public:
    HumanizeDialog(std::shared_ptr<HomeCubit> home, PersonaModel selectedPersona,
                   const std::optional<QString>& initialText = std::nullopt, ApplyCallback onApply = {},
                   QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context`; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<HomeCubit> home, PersonaModel selectedPersona,
                              const std::optional<QString>& initialText = std::nullopt,
                              ApplyCallback onApply = {});

protected:
    QCoro::Task<> start(const QString& text) override;
    void applyTheme() override;

private:
    PersonaModel m_persona;
    QLabel* m_personaLine = nullptr;
};
