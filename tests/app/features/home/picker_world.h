/*
 * Builds a complete picker environment in the constructor: an encrypted box in a temporary folder,
 * a gateway serving a small catalogue, and one home cubit over both. The catalogue is offered but
 * not loaded, so a test calls loadCatalogue when it wants the models. Favourites are written
 * through the storage service and read back from the cubit's state, which shows what the cubit has
 * taken up. Toasts are read from the host placed on the harness's root.
 */
#pragma once

// The side-by-side picker over real parts: a chat engine that loads its catalogue from the local gateway,
// favourites in a real encrypted box, toasts on a toast host, in an 800 × 1000 window on a fake clock.

#include "features/home/cubit/home_cubit.h"

#include "data/local/box_registrar.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/services/open_router_service.h"
#include "platform/boxstore/box_store.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"

#include "app/data/gateway_test_support.h"
#include "app/features/home/catalogue_test_helpers.h"
#include "app/shared/kit_harness.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_gateway.h"
#include "support/recording_url_launcher.h"
#include "support/settle_events.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

/// A catalogue model of the gateway with every field the detail card shows.
inline QJsonObject pickerRichModel() {
    // Starts from the gateway's plain model and sets the extra fields by hand. Prices are decimal
    // strings for one token, so a prompt price of 0.000002 comes to 2 for a million tokens. The
    // context length stands both on the model and under top_provider with the same number, so a
    // test cannot tell from it which of the two was read.
    QJsonObject model =
        LocalGateway::model(QStringLiteral("openai/gpt-4.1"), QStringLiteral("OpenAI: GPT-4.1"),
                            {"text", "image", "file"}, {"text"});
    model[u"description"] = QStringLiteral(
        "GPT-4.1 is a flagship model for advanced instruction following, software engineering and "
        "long-context "
        "reasoning, with a window of a million tokens.");
    model[u"context_length"] = 1047576;
    model[u"hugging_face_id"] = QStringLiteral("openai/gpt-4.1");
    model[u"top_provider"] = QJsonObject{{QStringLiteral("context_length"), 1047576},
                                         {QStringLiteral("max_completion_tokens"), 32768},
                                         {QStringLiteral("is_moderated"), true}};
    model[u"pricing"] = QJsonObject{{QStringLiteral("prompt"), QStringLiteral("0.000002")},
                                    {QStringLiteral("completion"), QStringLiteral("0.000008")},
                                    {QStringLiteral("image"), QStringLiteral("0.00000025")},
                                    {QStringLiteral("request"), QStringLiteral("-1")}};
    model[u"supported_parameters"] =
        QJsonArray{"max_tokens", "temperature", "top_p", "tools", "tool_choice", "response_format", "seed"};
    model[u"per_request_limits"] =
        QJsonObject{{QStringLiteral("completion_tokens"), 32768}, {QStringLiteral("prompt_tokens"), 1000000}};
    return model;
}

inline QJsonArray pickerCatalogue() {
    // This entry differs from its neighbours in its prices: both prompt and completion are -1 in
    // place of what the helper fills in.
    QJsonObject variable =
        LocalGateway::model(QStringLiteral("deepseek/deepseek-r1"), QStringLiteral("DeepSeek: R1"));
    variable[u"pricing"] = QJsonObject{{QStringLiteral("prompt"), QStringLiteral("-1")},
                                       {QStringLiteral("completion"), QStringLiteral("-1")}};
    // Six models in alphabetical order of their ids, with differing input kinds: text and image
    // for Claude and Grok, audio and video as well for Gemini.
    return QJsonArray{
        LocalGateway::model(QStringLiteral("anthropic/claude-sonnet-4"),
                            QStringLiteral("Anthropic: Claude Sonnet 4"), {"text", "image"}, {"text"}),
        variable,
        LocalGateway::model(QStringLiteral("google/gemini-2.5-flash"),
                            QStringLiteral("Google: Gemini 2.5 Flash"), {"text", "image", "audio", "video"},
                            {"text"}),
        LocalGateway::model(QStringLiteral("mistralai/mistral-nemo"), QStringLiteral("Mistral: Nemo")),
        pickerRichModel(),
        LocalGateway::model(QStringLiteral("x-ai/grok-4"), QStringLiteral("xAI: Grok 4"), {"text", "image"},
                            {"text"}),
    };
}

class PickerWorld : public ::testing::Test {
protected:
    PickerWorld() {
        // The adapters are registered before the box is opened, so the box can already read and
        // write the app's types.
        m_store.init(m_dir.filePath(QStringLiteral("boxes")));
        BoxRegistrar::registerAdapters(m_store);
        const auto box = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x05')));
        // The locator runs these lambdas at the first lookup. The box is captured by value, while
        // the favourites are read from the member through this, so both answers match what the
        // fixture itself uses.
        locator.registerLazySingleton<Box>([box] { return box; });
        locator.registerLazySingleton<FavoritesStorageService>([this] { return favorites; });
        gateway.setModels(pickerCatalogue());

        HomeCubit::Services services;
        services.gateway = std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway));
        services.favorites = favorites;
        services.modelSelection = std::make_shared<ModelSelectionStorageService>(locator);
        services.screenshotFolder = m_dir.filePath(QStringLiteral("screenshots"));
        // The cubit gets the address of the fixture's clock, so it must be gone before the clock
        // is.
        services.clock = &clock;
        cubit = std::make_shared<HomeCubit>(std::move(services));

        // Comes after the box is registered, because the favourites service reaches its storage
        // through the locator.
        useFavorites({QStringLiteral("openai/gpt-4.1")});
        harness.layout->setContentsMargins(0, 0, 0, 0);
        toasts = new ToastHost(harness.root.get(), clock);
        GlobalMessageService::setNavigator(harness.root.get());
    }

    // The global navigator is cleared first, since it would otherwise keep pointing at a root that
    // dies with the harness. The cubit goes next, and settling afterwards lets leftover work run
    // while the store, gateway and clock still exist.
    ~PickerWorld() override {
        GlobalMessageService::setNavigator(nullptr);
        cubit.reset();
        settleEvents();
    }

    /// Replaces the stored favourites (a fresh store starts with a built-in list) by `ids`.
    void useFavorites(const QStringList& ids) {
        // Each removal and each save is awaited before the next begins, so the ids are stored in
        // the given order. An empty list leaves no favourites.
        for (const QString& id : favorites->getFavoritesModel()) {
            awaitTask(favorites->removeFavorite(id));
        }
        for (const QString& id : ids) {
            awaitTask(favorites->saveFavorite(id));
        }
    }

    void loadCatalogue() { awaitTask(cubit->getProvidersAndModels()); }

    QStringList toastMessages() const {
        QStringList messages;
        for (ZunoMessageToast* toast : toasts->toasts()) {
            // A toast without a message adds an empty string, so the list has as many entries as
            // there are toasts.
            messages.append(toast->options().message.value_or(QString()));
        }
        return messages;
    }

    QStringList favoriteIds() const {
        QStringList ids;
        for (const OpenRouterModelModel& model : cubit->state().favoriteModels) {
            ids.append(model.id.value_or(QString()));
        }
        return ids;
    }

    /// Runs the animations below `root` to their end and lets their endings take effect.
    static void finishAnimations(QWidget* root) {
        finishCatalogueAnimations(root);
        settleEvents();
    }

    // The order of the members matters: the folder comes first and so outlives the store whose
    // files it holds, and the locator comes before the favourites service, whose initializer uses
    // it. The harness is destroyed ahead of them.
    QTemporaryDir m_dir;
    BoxStore m_store;
    ServiceLocator locator;
    FakeClock clock;
    LocalGateway gateway;
    RecordingUrlLauncher browser;
    std::shared_ptr<FavoritesStorageService> favorites =
        std::make_shared<FavoritesStorageService>(locator, [] { return QStringLiteral("picker"); });
    std::shared_ptr<HomeCubit> cubit;
    KitHarness harness{{800, 1000}};
    ToastHost* toasts = nullptr;
};
