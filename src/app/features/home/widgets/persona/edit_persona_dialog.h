#pragma once

#include "data/models/persona_model.h"

#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class ContextCubit;
class PersonaAddButton;
class PersonaCubit;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ZunoButton;
class ZunoTextField;
struct PersonaState;

/// Renames a persona, adds and removes its knowledge contexts and deletes it. It follows the persona as
/// it stands in `PersonaState`, so a context added or removed here shows at once; once the persona is
/// gone the card is empty.
class EditPersonaDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 500;
    static constexpr int kMaxHeight = 600;
    static constexpr double kRadius = 16;
    /// The context list's tallest; more lines scroll.
    static constexpr int kMaxListHeight = 320;

    EditPersonaDialog(PersonaModel persona, std::shared_ptr<PersonaCubit> personas,
                      std::shared_ptr<ContextCubit> contexts, QWidget* parent = nullptr);

    /// Shows a new dialog for `persona` over the window of `context` through Dialogs; completes when it
    /// closes.
    static QCoro::Task<> open(QWidget* context, PersonaModel persona, std::shared_ptr<PersonaCubit> personas,
                              std::shared_ptr<ContextCubit> contexts);

    /// Stores a changed, non-empty name (keeping the contexts as they stand now) and closes.
    void save();
    /// Asks first; a confirmed delete removes the persona with its contexts and closes.
    QCoro::Task<> deletePersona();
    void removeContext(const QString& contextId);

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kRadius; }
    void applyTheme() override;

private:
    void render(const PersonaState& state);
    QWidget* contextLine(const ContextModel& context);

    PersonaModel m_opened;
    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    QWidget* m_card = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_title = nullptr;
    ZunoTextField* m_nameField = nullptr;
    QLabel* m_contextsHeading = nullptr;
    PersonaAddButton* m_addContext = nullptr;
    QScrollArea* m_contextScroll = nullptr;
    QVBoxLayout* m_contextList = nullptr;
    QLabel* m_noContexts = nullptr;
    QList<QLabel*> m_contextNames;
    QList<QLabel*> m_contextPreviews;
    QList<QWidget*> m_dividers;
    ZunoButton* m_deleteButton = nullptr;
    ZunoButton* m_saveButton = nullptr;
};
