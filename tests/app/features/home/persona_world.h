/*
 * Gives tests of persona widgets a fresh set of live parts. The base fixture opens the store
 * first, because the storage service is built on its locator, and both cubits then run on the same
 * clock. A test stores personas through the cubit, not behind its back, so the state its widgets
 * read already holds them. At the end the window goes before the cubits do.
 */
#pragma once

// The persona and context holders over a real encrypted box, their analysis going to a local gateway,
// with a window that shows the widget under test.

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"

#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/open_router_service.h"

#include "shared/services/dialogs.h"

#include "app/data/gateway_test_support.h"
#include "app/data/local_store_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/await_task.h"
#include "support/click_shown.h"
#include "support/settle_events.h"

#include <memory>

class PersonaWorldFixture : public LocalStoreFixture {
protected:
    explicit PersonaWorldFixture(QSize windowSize) : m_harness(windowSize) {}

    void SetUp() override {
        LocalStoreFixture::SetUp();
        Dialogs::clearHistory();
        m_storage = std::make_shared<PersonaStorageService>(m_locator);
        m_personas = std::make_shared<PersonaCubit>(m_storage, m_clock);
        m_contexts = std::make_shared<ContextCubit>(
            std::make_shared<ContextAnalysisService>(
                std::make_shared<OpenRouterService>(gateway_test::settingsFor(m_gateway))),
            m_clock);
    }

    void TearDown() override {
        // Widgets are destroyed while the cubits still exist. The history is cleared after
        // settling, so an entry made during the closing goes too.
        m_harness.root.reset();
        settleEvents();
        Dialogs::clearHistory();
    }

    /// Puts `widget` at the top of the window and shows the window.
    template <typename W>
    W* showInWindow(W* widget) {
        m_harness.add(widget);
        // The stretch takes the spare height below the widget. A second widget would land beneath
        // it.
        m_harness.layout->addStretch();
        m_harness.root->show();
        settleEvents();
        return widget;
    }

    // Returns the last persona of the state, so it relies on a new one being placed at the end.
    PersonaModel storedPersona(const QString& name, QList<ContextModel> contexts = {}) {
        awaitTask(m_personas->addPersona(name, QStringLiteral("Writes as ") + name, std::move(contexts)));
        settleEvents();
        return m_personas->state().personas.last();
    }

    template <typename W>
    static W* part(QWidget* dialog, const char* name) {
        // A miss fails the test but does not end it, and the caller still receives null.
        W* found = dialog->findChild<W*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Members are destroyed in reverse order, so the gateway outlives the service that talks to
    // it.
    LocalGateway m_gateway;
    std::shared_ptr<PersonaStorageService> m_storage;
    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    KitHarness m_harness;
};
