/*
 * Keeps a scrolling row in step with the active contexts of a ContextCubit. A state change leads
 * to render(), which drops the old chips and builds new ones between the add button and the
 * spinner, both of which stay for the bar's life. Removal goes the other way: a chip's callback
 * asks the cubits to change, and the chip disappears when the new state is rendered.
 */
#include "features/home/widgets/persona/context_bar.h"

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/persona/context_chip.h"
#include "features/home/widgets/persona/context_search_dialog.h"

#include "core/errors/detached_task.h"
#include "shared/widgets/sideways_scroll_area.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>

ContextBar::ContextBar(std::shared_ptr<ContextCubit> contexts, std::shared_ptr<PersonaCubit> personas,
                       QWidget* parent)
    : ZunoWidget(parent), m_contexts(std::move(contexts)), m_personas(std::move(personas)) {
    setObjectName(QStringLiteral("contextBar"));
    setFixedHeight(kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scroll = new SidewaysScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("contextBarScroll"));
    outer->addWidget(m_scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_row = new QHBoxLayout(content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);

    ZunoButton::Options addOptions;
    addOptions.text = QStringLiteral("Add Context");
    addOptions.icon = ZunoGlyph::attachment;
    addOptions.iconSize = 16;
    addOptions.height = ContextChip::kHeight;
    addOptions.padding = QMargins(12, 0, 14, 0);
    addOptions.style = ZunoButtonStyle::outlined;
    addOptions.onPressed = [this] {
        // Passing no persona id makes the dialog add to the chat's active contexts, and also to
        // the persona selected at that moment, if there is one.
        detach(ContextSearchDialog::open(this, m_contexts, m_personas, std::nullopt));
    };
    m_addButton = new ZunoButton(addOptions, content);
    m_addButton->setObjectName(QStringLiteral("addContextButton"));
    m_row->addWidget(m_addButton);

    m_spinner = new ZunoLoading(8.0, content);
    m_spinner->setObjectName(QStringLiteral("contextAnalyzingSpinner"));
    m_row->addWidget(m_spinner);
    m_row->addStretch();
    // The layout has to be installed before this call for the content to show. The scroll area
    // then owns the content, which was made without a parent.
    m_scroll->setWidget(content);

    CubitBase* holder = m_contexts.get();
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_contexts->state()); });
    // The signal reports later changes, so the state that already exists has to be drawn once by
    // hand.
    render(m_contexts->state());
}

void ContextBar::render(const ContextState& state) {
    // A chip's own close icon may be what changed the state, so chips go once its press is handled.
    for (ContextChip* chip : std::as_const(m_chips)) {
        // Leaving the layout and hiding take effect now, so an old chip neither takes up room nor
        // shows beside its replacement while it waits to be deleted.
        m_row->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    QWidget* content = m_scroll->widget();
    for (const ContextModel& context : state.activeContexts) {
        const QString contextId = context.id;
        auto* chip = new ContextChip(
            context, [this, contextId] { removeContext(contextId); }, content);
        // Inserting at the spinner's place keeps the contexts in order: the first chip takes index
        // 1 and pushes the spinner to 2, then the second chip takes 2.
        m_row->insertWidget(m_row->indexOf(m_spinner), chip);
        m_chips.append(chip);
    }
    m_spinner->setVisible(state.isAnalyzing);
}

// The id refers to the string held by the chip's own callback. It stays valid even if a removal
// renders the bar at once, because render() defers deleting the chip.
void ContextBar::removeContext(const QString& contextId) {
    if (const std::optional<PersonaModel>& selected = m_personas->state().selectedPersona) {
        detach(m_personas->removeContextFromPersona(selected->id, contextId));
    }
    m_contexts->removeContext(contextId);
}

void ContextBar::applyTheme() {
    m_spinner->setColor(ZunoContextExtension::colorScheme(this).primary);
    update();
}
