#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class ContextChip;
class ContextCubit;
class PersonaCubit;
class QHBoxLayout;
class QScrollArea;
class ZunoButton;
class ZunoLoading;
struct ContextState;

/// The chat's active knowledge contexts in one horizontally scrolling row: the "Add Context" button,
/// a chip per context and, while a context is being analysed, a spinner. It follows `contexts`.
class ContextBar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    ContextBar(std::shared_ptr<ContextCubit> contexts, std::shared_ptr<PersonaCubit> personas,
               QWidget* parent = nullptr);

    void render(const ContextState& state);

    ZunoButton* addButton() const { return m_addButton; }
    const QList<ContextChip*>& chips() const { return m_chips; }
    ZunoLoading* spinner() const { return m_spinner; }

protected:
    void applyTheme() override;

private:
    void removeContext(const QString& contextId);

    std::shared_ptr<ContextCubit> m_contexts;
    std::shared_ptr<PersonaCubit> m_personas;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_row = nullptr;
    ZunoButton* m_addButton = nullptr;
    QList<ContextChip*> m_chips;
    ZunoLoading* m_spinner = nullptr;
};
