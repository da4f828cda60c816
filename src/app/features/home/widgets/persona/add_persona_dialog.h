#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>

#include <memory>

class PersonaCubit;
class QLabel;
class ZunoButton;
class ZunoTextField;

/// Creates a persona from a name and one source, a link or a pasted text, which becomes its first
/// knowledge context. The new persona is stored and selected by `PersonaCubit`; the dialog does not wait.
class AddPersonaDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 500;
    static constexpr double kRadius = 16;
    /// The longest pasted text that is the whole description; a longer one is cut to this length.
    static constexpr qsizetype kDescriptionLength = 50;

    explicit AddPersonaDialog(std::shared_ptr<PersonaCubit> personas, QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context` through Dialogs; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<PersonaCubit> personas);

    bool isLinkMode() const { return m_linkMode; }
    void setLinkMode(bool linkMode);
    /// Adds the persona and closes; an empty name or source leaves the dialog open and unchanged.
    void createPersona();

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kRadius; }
    void applyTheme() override;

private:
    void render();

    std::shared_ptr<PersonaCubit> m_personas;
    bool m_linkMode = true;
    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    ZunoTextField* m_nameField = nullptr;
    ZunoButton* m_urlModeButton = nullptr;
    ZunoButton* m_textModeButton = nullptr;
    ZunoTextField* m_urlField = nullptr;
    ZunoTextField* m_textField = nullptr;
};
