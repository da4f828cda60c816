#include "start/di/di.h"

#include "core/binding/app_binding.h"
#include "core/config/app_config.h"
#include "core/helpers/log_helper.h"
#include "core/language/language_cubit.h"
#include "core/links/channel_app_links.h"
#include "core/services/onboarding_service.h"
#include "core/services/permission_service.h"
#include "core/services/prompt_enhancement/prompt_enhancement_cache_service.h"
#include "core/services/prompt_enhancement/prompt_enhancement_memory_manager.h"
#include "core/services/prompt_enhancement/prompt_enhancement_service.h"
#include "core/services/prompt_enhancement/prompt_enhancement_timeout_handler.h"
#include "core/services/prompt_enhancement/prompt_synthesis_service.h"
#include "core/services/prompt_enhancement/query_analysis_service.h"
#include "core/services/prompt_enhancement/question_generation_service.h"
#include "core/services/prompt_enhancement/response_collection_service.h"
#include "core/services/screen_context_service.h"
#include "core/services/showcase_service.h"
#include "data/datasources/logo_finder_remote_data_source_impl.h"
#include "data/local/box_storage_service.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/public_chat_box_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/logo/logo_finder_service.h"
#include "data/services/open_router_service.h"
#include "features/tab/cubit/tab_cubit.h"
#include "platform/boxstore/box.h"
#include "shared/widgets/zuno_maintaince_page.h"
#include "start/global_constants.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "platform/http/http_client.h"
#include "platform/http/logging_interceptor.h"

#include <cstdio>

namespace di {

namespace {

// Each exchange of the shared HTTP client goes to the console: address, status and headers, with
// credentials masked by the interceptor; bodies never.
std::shared_ptr<HttpClient> newHttpClient() {
    auto client = std::make_shared<HttpClient>();
    client->addInterceptor(std::make_shared<LoggingInterceptor>(
        [](const QString& line) {
            std::fprintf(stdout, "%s\n", line.toUtf8().constData());
            std::fflush(stdout);
        },
        true));
    return client;
}

// Unknown locations and failed redirects end here; its button leads back to the home tab.
QWidget* maintenancePage(const RouterState&) {
    return new ZunoMaintaincePage(
        [] { serviceLocator().get<MainRouter>()->router().goNamed(QStringLiteral("home")); });
}

}  // namespace

// The rows keep the wiring diagram's order; a service joins at its place when it exists.
QCoro::Task<> init() {
    ServiceLocator& locator = serviceLocator();
    locator.registerFactory<TabCubit>([] {
        auto cubit = std::make_shared<TabCubit>();
        cubit->init();
        return cubit;
    });
    locator.registerLazySingleton<OnboardingService>([] { return std::make_shared<OnboardingService>(); });
    locator.registerLazySingleton<LanguageCubit>([] { return std::make_shared<LanguageCubit>(); });
    locator.registerLazySingleton<ShowcaseService>([] { return std::make_shared<ShowcaseService>(); });
    locator.registerLazySingleton<MainRouter>([&locator] {
        auto onboarding = locator.get<OnboardingService>();
        std::shared_ptr<AppLinks> links;
        if (AppBinding::isInitialized()) {
            links = std::make_shared<ChannelAppLinks>(AppBinding::messenger());
        }
        // The sign-in state joins with the authentication service.
        return std::make_shared<MainRouter>(nullptr, std::move(onboarding), std::move(links),
                                            &maintenancePage);
    });
    locator.registerFactory<HttpClient>(&newHttpClient);
    locator.registerLazySingleton<ContextAnalysisService>(
        [&locator] { return std::make_shared<ContextAnalysisService>(locator.get<OpenRouterService>()); });
    locator.registerLazySingleton<OpenRouterService>([] {
        return std::make_shared<OpenRouterService>(
            OpenRouterServiceSettings::fromConfig(AppConfig::current()));
    });
    locator.registerLazySingleton<PromptEnhancementCacheService>(
        [] { return std::make_shared<PromptEnhancementCacheService>(); });
    locator.registerLazySingleton<PromptEnhancementTimeoutHandler>(
        [] { return std::make_shared<PromptEnhancementTimeoutHandler>(); });
    locator.registerLazySingleton<PromptEnhancementMemoryManager>(
        [] { return std::make_shared<PromptEnhancementMemoryManager>(); });
    locator.registerLazySingleton<QuestionGenerationService>([&locator] {
        locator.get<OpenRouterService>();
        locator.get<PromptEnhancementCacheService>();
        locator.get<PromptEnhancementTimeoutHandler>();
        return std::make_shared<QuestionGenerationService>();
    });
    locator.registerLazySingleton<QueryAnalysisService>([&locator] {
        locator.get<OpenRouterService>();
        locator.get<PromptEnhancementCacheService>();
        locator.get<PromptEnhancementTimeoutHandler>();
        return std::make_shared<QueryAnalysisService>();
    });
    locator.registerLazySingleton<ResponseCollectionService>(
        [] { return std::make_shared<ResponseCollectionService>(); });
    locator.registerLazySingleton<PromptSynthesisService>([&locator] {
        locator.get<OpenRouterService>();
        locator.get<PromptEnhancementTimeoutHandler>();
        return std::make_shared<PromptSynthesisService>();
    });
    locator.registerLazySingleton<PromptEnhancementService>([&locator] {
        locator.get<QueryAnalysisService>();
        locator.get<QuestionGenerationService>();
        locator.get<ResponseCollectionService>();
        locator.get<PromptSynthesisService>();
        locator.get<PromptEnhancementMemoryManager>();
        return std::make_shared<PromptEnhancementService>();
    });
    locator.registerLazySingleton<LogoFinderService>(
        [&locator] { return std::make_shared<LogoFinderService>(locator.get<Box>()); });
    locator.registerLazySingleton<LogoFinderRemoteDataSourceImpl>(
        [] { return std::make_shared<LogoFinderRemoteDataSourceImpl>(newHttpClient()); });
    locator.registerLazySingleton<PermissionService>([] { return std::make_shared<PermissionService>(); });
    locator.registerLazySingleton<ScreenContextService>(
        [] { return std::make_shared<ScreenContextService>(); });
    locator.registerLazySingleton<FavoritesStorageService>(
        [] { return std::make_shared<FavoritesStorageService>(); });
    locator.registerLazySingleton<SavedMessagesStorageService>(
        [] { return std::make_shared<SavedMessagesStorageService>(); });
    co_await PublicChatBoxService::initialize();
    locator.registerLazySingleton<BuildingBlocksStorageService>(
        [] { return std::make_shared<BuildingBlocksStorageService>(); });
    co_return;
}

QCoro::Task<> reinitApi() {
    ServiceLocator& locator = serviceLocator();
    co_await locator.reset();
    co_await BoxStorageService::openCommonBox();
    co_await init();
    co_await locator.allReady();
    GlobalConstants::setNavState(locator.get<MainRouter>()->router().navigator());
}

}  // namespace di
