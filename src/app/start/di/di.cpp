/*
 * Fills the service locator with the app's services, state holders and stores, and can tear that
 * down and build it again. A row hands the locator a lambda that builds one object and looks up
 * its dependencies by type when it runs, so a row may name types registered further down. init
 * mixes these rows with steps that run at once, and such a step needs the rows it looks up to
 * stand above it. reinitApi resets the locator, opens the common box, runs init again and passes
 * on the new router's navigator.
 */
#include "start/di/di.h"

#include "core/binding/app_binding.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/uuid_generator.h"
#include "core/language/language_cubit.h"
#include "core/links/channel_app_links.h"
#include "core/services/analytics/analytics_performance_monitor.h"
#include "core/services/analytics/analytics_privacy_manager.h"
#include "core/services/analytics/analytics_router_observer.h"
#include "core/services/analytics/analytics_service.h"
#include "core/services/analytics/analytics_testing_utils.h"
#include "core/services/analytics/feature_flag_service.h"
#include "core/services/analytics/user_journey_tracker.h"
#include "core/services/auth/supabase_auth_service.h"
#include "core/services/chat_history/chat_history_migration_service.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/services/cloud/chat_realtime_service.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/services/cloud/supabase_chat_storage_service.h"
#include "core/services/cloud/supabase_migration_service.h"
#include "core/services/cloud/supabase_migration_status_service.h"
#include "core/services/cloud/supabase_offline_queue_service.h"
#include "core/services/cloud/supabase_storage_service.h"
#include "core/services/file_validation_service.h"
#include "core/services/onboarding_service.h"
#include "core/services/performance/database_query_optimizer.h"
#include "core/services/performance/performance_dashboard_service.h"
#include "core/services/performance/performance_monitor_service.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/performance/realtime_memory_monitor.h"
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
#include "core/services/transcription/audio_compression_service.h"
#include "core/services/transcription/audio_file_manager.h"
#include "core/services/transcription/audio_permission_service.h"
#include "core/services/transcription/audio_playback_service.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/realtime_transcription_service.h"
#include "core/services/transcription/transcription_storage_service.h"
#include "core/services/voting_tutorial_service.h"
#include "data/datasources/logo_finder_remote_data_source_impl.h"
#include "data/local/box_storage_service.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/local/persona_storage_service.h"
#include "data/local/public_chat_box_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/attachment_display_service.h"
#include "data/services/attachment_processing_service.h"
#include "data/services/attachment_validation_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_converter_service.h"
#include "data/services/file_picker_service.h"
#include "data/services/logo/enhanced_logo_cache_manager.h"
#include "data/services/logo/isolate_logo_service.h"
#include "data/services/logo/logo_finder_service.h"
#include "data/services/logo/logo_isolate_manager.h"
#include "data/services/open_router_service.h"
#include "data/services/supabase_service.h"
#include "data/services/text_enhancement_service.h"
#include "data/services/web_deep_research_service.h"
#include "features/account/cubit/account_cubit.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/discovery/logic/audio_playback_cubit.h"
#include "features/discovery/logic/audio_transcription_cubit.h"
#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/favorite/cubit/chat_history_cubit.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/tab/cubit/tab_cubit.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"
#include "platform/config/app_config.h"
#include "platform/time/clock.h"
#include "shared/services/social_share_service.h"
#include "shared/widgets/zuno_maintaince_page.h"
#include "start/global_constants.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "engine/binary_messenger.h"
#include "platform/backend/backend_client.h"
#include "platform/http/http_client.h"
#include "platform/http/logging_interceptor.h"
#include "platform/media/qt_audio_player.h"
#include "platform/speech/qt_audio_input.h"
#include "platform/speech/whisper_engine.h"

#include <cstdio>
#include <functional>

namespace di {

namespace {

// Each exchange of the shared HTTP client goes to the console: address, status and headers, with
// credentials masked by the interceptor; bodies never.
std::shared_ptr<HttpClient> newHttpClient() {
    auto client = std::make_shared<HttpClient>();
    client->addInterceptor(std::make_shared<LoggingInterceptor>(
        [](const QString& line) {
            // The byte array from toUtf8 is a temporary that lives until the call ends, so
            // constData stays valid for it. Passing the text through "%s" prints a "%20" in an
            // address as it stands instead of reading it as a format.
            std::fprintf(stdout, "%s\n", line.toUtf8().constData());
            // When stdout is a pipe or a file the C library buffers it in blocks; flushing each
            // line keeps the log current and saves it from a crash.
            std::fflush(stdout);
        },
        true));
    return client;
}

// Unknown locations and failed redirects end here; its button leads back to the home tab.
QWidget* maintenancePage(const RouterState&) {
    // The page has no parent, so the caller has to give it an owner. The router is looked up at
    // the press, not when the page is built, so the button reaches the router registered at that
    // moment.
    return new ZunoMaintaincePage(
        [] { serviceLocator().get<MainRouter>()->router().goNamed(QStringLiteral("home")); });
}

// A service that keeps one process-wide instance of its own is handed to the container as that
// instance, which the container never deletes.
template <typename T>
std::shared_ptr<T> processWide(T& instance) {
    // With the default deleter, dropping the last handle would delete an object that instance()
    // still hands out. The empty deleter also means that a locator reset leaves the instance and
    // its contents in place.
    return std::shared_ptr<T>(&instance, [](T*) {});
}

// `service` holds `dependency` by reference: the container's handle keeps the dependency alive until
// the service is gone.
template <typename T, typename D>
std::shared_ptr<T> keepingAlive(std::shared_ptr<T> service, std::shared_ptr<D> dependency) {
    // Taken first, because the capture below moves `service` away and leaves it null.
    T* raw = service.get();
    // The result is a second ownership group around the same object. Its deleter ignores the
    // pointer it is given and instead holds both handles, so they live exactly as long as the last
    // outer handle. The lambda is mutable because it resets its own captures.
    return std::shared_ptr<T>(raw,
                              [service = std::move(service), dependency = std::move(dependency)](T*) mutable {
                                  // The service goes first, so its destructor can still use the
                                  // dependency. Leaving this to the closure's own destruction
                                  // would settle no order, as the language does not specify the
                                  // order of a closure's captures.
                                  service.reset();
                                  dependency.reset();
                              });
}

// The local stores each account keeps apart follow whoever is signed in.
std::function<QString()> signedInAccount(ServiceLocator& locator) {
    // Gives back a function instead of an id: the account is read at every call, so a store
    // follows a sign-in or sign-out without being rebuilt. With no AuthService registered the
    // answer is a null string. The locator is captured by reference and has to outlive the
    // function.
    return [&locator] {
        return locator.isRegistered<AuthService>() ? locator.get<AuthService>()->currentUserId() : QString();
    };
}

// "<backend>/storage/v1/": where the backend keeps the files of chats.
QUrl storageAddressOf(const QString& backendUrl) {
    QUrl address(backendUrl);
    QString path = address.path();
    // Removes every trailing slash, so the join below never doubles one: "/base//" becomes "/base"
    // and ends as "/base/storage/v1/", while "/" becomes empty and ends as "/storage/v1/".
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    // Replaces just the path; scheme, host and port stay. The closing slash matters when a
    // relative address is resolved against this one, since QUrl then replaces whatever follows the
    // last slash.
    address.setPath(path + QStringLiteral("/storage/v1/"));
    return address;
}

// Without a speech model the app goes on: a recording's transcription then fails and says why.
QCoro::Task<> loadSpeechModel(std::shared_ptr<GoogleSpeechService> speech) {
    // Nobody awaits this task, so an exception has to be caught here to be seen. `speech` is taken
    // by value and therefore lives in the coroutine's frame, which keeps the service alive until
    // loading ends, even if the locator drops its own handle.
    try {
        co_await speech->initialize();
    } catch (...) {
        logWarning(QStringLiteral("The speech model is not available: ") +
                   exceptionText(std::current_exception()));
    }
}

// The app starts without a transcription history when its box cannot be opened; the transcription
// screen's holder tries to open it again.
QCoro::Task<> initializeTranscriptionHistory(ServiceLocator& locator) {
    try {
        // The lookup is inside the try as well, so a failure to build the service or what it
        // depends on is logged like a failure to open the box, and init carries on.
        QCoro::Task<> opening = locator.get<TranscriptionStorageService>()->initialize();
        co_await opening;
    } catch (...) {
        logError(QStringLiteral("The transcription history is not available: ") +
                 exceptionText(std::current_exception()));
    }
}

}  // namespace

// The rows keep the wiring diagram's order; a service joins at its place when it exists.
QCoro::Task<> init() {
    // Registrations below store a lambda and return; direct lookups and awaited calls run in
    // place. An exception from an awaited step leaves init at that point, with the rows after it
    // unregistered.
    ServiceLocator& locator = serviceLocator();
    locator.registerFactory<TabCubit>([] {
        auto cubit = std::make_shared<TabCubit>();
        // Called before the cubit is handed out, so no caller sees one that has not been through
        // init.
        cubit->init();
        return cubit;
    });
    // One listener per channel: the router and the sign-in share the incoming links.
    locator.registerLazySingleton<AppLinks>([]() -> std::shared_ptr<AppLinks> {
        // The choice falls when AppLinks is first looked up, and the sign-in lookup further down
        // in init does that. The binding therefore has to be initialised before init runs if links
        // are to arrive through the host's channel.
        if (AppBinding::isInitialized()) {
            return std::make_shared<ChannelAppLinks>(AppBinding::messenger());
        }
        // The two branches return handles to different types, which is why the lambda spells out
        // its return type.
        return std::make_shared<AppLinks>();
    });
    locator.registerLazySingleton<AuthService>([&locator] {
        SupabaseAuthService::Parts parts;
        parts.links = locator.get<AppLinks>();
        return std::make_shared<SupabaseAuthService>(std::move(parts));
    });
    locator.registerLazySingleton<AuthCubit>(
        [&locator] { return std::make_shared<AuthCubit>(locator.get<AuthService>()); });
    locator.registerLazySingleton<SocialShareService>([] { return std::make_shared<SocialShareService>(); });
    locator.registerLazySingleton<SupabaseCommunityRepository>(
        [] { return std::make_shared<SupabaseCommunityRepository>(); });
    // A new holder for each account page, which closes it when it goes.
    locator.registerFactory<AccountCubit>([&locator] {
        return std::make_shared<AccountCubit>(locator.get<AuthService>(),
                                              locator.get<SupabaseCommunityRepository>());
    });
    locator.registerLazySingleton<OnboardingService>([] { return std::make_shared<OnboardingService>(); });
    locator.registerLazySingleton<LanguageCubit>([] { return std::make_shared<LanguageCubit>(); });
    locator.registerLazySingleton<ShowcaseService>([] { return std::make_shared<ShowcaseService>(); });
    locator.registerLazySingleton<AnalyticsPrivacyManager>([] {
        // The privacy manager is a process-wide instance, so after reinitApi the next lookup calls
        // initialize on the same object again. The same holds for the performance monitor and the
        // journey tracker below.
        AnalyticsPrivacyManager& manager = AnalyticsPrivacyManager::instance();
        manager.initialize();  // completes before it returns
        return processWide(manager);
    });
    locator.registerLazySingleton<AnalyticsPerformanceMonitor>([] {
        AnalyticsPerformanceMonitor::instance().initialize();
        return processWide(AnalyticsPerformanceMonitor::instance());
    });
    locator.registerLazySingleton<UserJourneyTracker>([] {
        UserJourneyTracker::instance().initialize();
        return processWide(UserJourneyTracker::instance());
    });
    locator.registerLazySingleton<AnalyticsTestingUtils>(
        [] { return processWide(AnalyticsTestingUtils::instance()); });
    // The observer takes the analytics instance directly, not through the locator, so building it
    // does not run the consent update in the AnalyticsService row.
    locator.registerLazySingleton<AnalyticsRouterObserver>(
        [] { return std::make_shared<AnalyticsRouterObserver>(AnalyticsService::instance()); });
    locator.registerLazySingleton<AnalyticsService>([&locator] {
        try {
            // Looking up the privacy manager runs its row, which initialises it before its consent
            // is asked for. The update happens when AnalyticsService is looked up through the
            // locator; code that calls AnalyticsService::instance() does not trigger it.
            AnalyticsService::instance().updateUserConsent(
                locator.get<AnalyticsPrivacyManager>()->isConsentValid());
        } catch (...) {
        }
        return processWide(AnalyticsService::instance());
    });
    // This lookup builds the sign-in service and, through its row, AppLinks, so both rows have to
    // stand above. The local handle keeps the service alive across the await.
    std::shared_ptr<AuthService> auth = locator.get<AuthService>();
    // Awaited before the status check starts, so the check works on an initialised service. A
    // failure here ends init before the router has its row.
    co_await auth->initialize();
    // init does not wait for the answer. The check may run while init is still suspended in a
    // later step, when a lookup finds just the rows registered so far.
    detach(locator.get<AuthCubit>()->checkAuthStatus());
    locator.registerLazySingleton<MainRouter>([&locator] {
        // The sign-in, onboarding and links handles are the shared singletons. `maintenancePage`
        // goes in as a plain function that captures nothing and asks for the locator itself when
        // its button is pressed.
        return std::make_shared<MainRouter>(locator.get<AuthService>(), locator.get<OnboardingService>(),
                                            locator.get<AppLinks>(), &maintenancePage);
    });
    // Each lookup gives a new client with its own logging interceptor, so a setting made on one
    // client does not show on another.
    locator.registerFactory<HttpClient>(&newHttpClient);
    // OpenRouterService gets its row further down. That works because the lambda runs at a lookup;
    // a direct lookup of this service at this point would come before the row it needs.
    locator.registerLazySingleton<ContextAnalysisService>(
        [&locator] { return std::make_shared<ContextAnalysisService>(locator.get<OpenRouterService>()); });
    locator.registerLazySingleton<TextEnhancementService>(
        [&locator] { return std::make_shared<TextEnhancementService>(locator.get<OpenRouterService>()); });
    locator.registerLazySingleton<OpenRouterService>([] {
        // The settings come from the configuration as it stands when the service is first looked
        // up, so the configuration has to be loaded by then.
        return std::make_shared<OpenRouterService>(
            OpenRouterServiceSettings::fromConfig(AppConfig::current()));
    });
    locator.registerLazySingleton<PromptEnhancementCacheService>(
        [] { return std::make_shared<PromptEnhancementCacheService>(); });
    locator.registerLazySingleton<PromptEnhancementTimeoutHandler>(
        [] { return std::make_shared<PromptEnhancementTimeoutHandler>(); });
    locator.registerLazySingleton<PromptEnhancementMemoryManager>(
        [] { return std::make_shared<PromptEnhancementMemoryManager>(); });
    // This row and the next three wrap existing instances and do not initialise them. A reset
    // drops the handles, while the instances keep what they have gathered.
    locator.registerLazySingleton<PerformanceMonitoringService>(
        [] { return processWide(PerformanceMonitoringService::instance()); });
    locator.registerLazySingleton<RealtimeMemoryMonitor>(
        [] { return processWide(RealtimeMemoryMonitor::instance()); });
    locator.registerLazySingleton<DatabaseQueryOptimizer>(
        [] { return processWide(DatabaseQueryOptimizer::instance()); });
    locator.registerLazySingleton<PerformanceDashboardService>(
        [] { return processWide(PerformanceDashboardService::instance()); });
    locator.registerLazySingleton<QuestionGenerationService>([&locator] {
        // The results are dropped on purpose of order: the constructor takes no arguments, and
        // these lookups make sure that the three singletons are built before it runs. If one of
        // them cannot be built, the failure shows here, when the service is asked for.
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
        // One lookup of this service builds the whole chain. QueryAnalysisService brings in
        // OpenRouterService, the cache and the timeout handler, and QuestionGenerationService and
        // PromptSynthesisService then find those already built.
        locator.get<QueryAnalysisService>();
        locator.get<QuestionGenerationService>();
        locator.get<ResponseCollectionService>();
        locator.get<PromptSynthesisService>();
        locator.get<PromptEnhancementMemoryManager>();
        return std::make_shared<PromptEnhancementService>();
    });
    // init has no row for Box, so one has to be in the locator by other means before this service
    // or the logo cache is first looked up.
    locator.registerLazySingleton<LogoFinderService>(
        [&locator] { return std::make_shared<LogoFinderService>(locator.get<Box>()); });
    // Calls newHttpClient directly instead of asking the locator; the HttpClient row uses the same
    // function, so these exchanges are logged in the same way.
    locator.registerLazySingleton<LogoFinderRemoteDataSourceImpl>(
        [] { return std::make_shared<LogoFinderRemoteDataSourceImpl>(newHttpClient()); });
    locator.registerLazySingleton<FeatureFlagService>([] { return std::make_shared<FeatureFlagService>(); });
    locator.registerLazySingleton<PerformanceMonitorService>([] {
        auto monitor = std::make_shared<PerformanceMonitorService>();
        // Initialised inside the row, so the logo services below are never given a monitor that
        // has not been started.
        monitor->initialize();
        return monitor;
    });
    locator.registerLazySingleton<LogoCacheManager>([&locator] {
        auto monitor = locator.get<PerformanceMonitorService>();
        // The monitor is passed as a reference, which keeps nothing alive, so its handle is tied
        // to the cache manager here. Naming LogoCacheManager makes the result a handle to the base
        // type; the inner handle still remembers the derived type it was made with and deletes
        // that.
        return keepingAlive<LogoCacheManager>(
            std::make_shared<EnhancedLogoCacheManager>(locator.get<Box>(), *monitor), monitor);
    });
    locator.registerLazySingleton<LogoIsolateManager>([&locator] {
        auto monitor = locator.get<PerformanceMonitorService>();
        return keepingAlive(std::make_shared<LogoIsolateManager>(*monitor), monitor);
    });
    locator.registerLazySingleton<IsolateLogoService>([&locator] {
        auto monitor = locator.get<PerformanceMonitorService>();
        // The cache and the isolate manager go in as owning handles; the monitor goes in by
        // reference and is the one that needs keepingAlive. The three logo services share a single
        // monitor, since its row is a singleton.
        return keepingAlive(std::make_shared<IsolateLogoService>(locator.get<LogoCacheManager>(),
                                                                 locator.get<LogoIsolateManager>(), *monitor),
                            monitor);
    });
    locator.registerLazySingleton<SupabaseStorageService>(
        [] { return std::make_shared<SupabaseStorageService>(); });
    locator.registerLazySingleton<PermissionService>([] { return std::make_shared<PermissionService>(); });
    locator.registerLazySingleton<FileValidationService>(
        [] { return std::make_shared<FileValidationService>(); });
    locator.registerLazySingleton<FilePickerService>([] { return std::make_shared<FilePickerService>(); });
    // One holder for the whole process: every screen that attaches files shares its list.
    locator.registerLazySingleton<FileAttachmentCubit>([&locator] {
        return std::make_shared<FileAttachmentCubit>(locator.get<FilePickerService>(),
                                                     locator.get<FileValidationService>(),
                                                     locator.get<PermissionService>());
    });
    // The backend client is asked for when the lambda runs, so it has to be ready by the first
    // lookup, not yet when this row is registered.
    locator.registerLazySingleton<FileConverterService>(
        [] { return std::make_shared<FileConverterService>(SupabaseService::client()); });
    locator.registerLazySingleton<ScreenContextService>([]() -> std::shared_ptr<ScreenContextService> {
        if (AppBinding::isInitialized()) {
            return std::make_shared<ScreenContextService>();
        }
        // Without a host nobody answers, so every capture gives nothing.
        auto unanswered = std::make_shared<BinaryMessenger>();
        // The service receives a raw pointer. Without keepingAlive the messenger would be deleted
        // when this lambda returns and the pointer would dangle.
        return keepingAlive(std::make_shared<ScreenContextService>(unanswered.get()), unanswered);
    });
    locator.registerLazySingleton<AttachmentValidationService>(
        [] { return std::make_shared<AttachmentValidationService>(); });
    locator.registerLazySingleton<AttachmentProcessingService>([&locator] {
        // The validation service is the shared one; the network and image helpers are made for
        // this service alone and have no rows of their own.
        return std::make_shared<AttachmentProcessingService>(locator.get<AttachmentValidationService>(),
                                                             AttachmentNetworkService(Clock::system()),
                                                             ImageAttachmentService());
    });
    locator.registerLazySingleton<CloudAttachmentManager>(
        [] { return std::make_shared<CloudAttachmentManager>(SupabaseService::client(), Clock::system()); });
    locator.registerLazySingleton<CloudHistoryService>([&locator] {
        return std::make_shared<CloudHistoryService>(SupabaseService::client(),
                                                     locator.get<CloudAttachmentManager>(), Clock::system());
    });
    locator.registerLazySingleton<SupabaseOfflineQueueService>(
        [] { return std::make_shared<SupabaseOfflineQueueService>(); });
    locator.registerLazySingleton<ChatRealtimeService>(
        [] { return std::make_shared<ChatRealtimeService>(); });
    locator.registerLazySingleton<SupabaseChatStorageService>([&locator] {
        return std::make_shared<SupabaseChatStorageService>(locator.get<SupabaseOfflineQueueService>(),
                                                            locator.get<ChatRealtimeService>());
    });
    locator.registerLazySingleton<SupabaseMigrationService>(
        [] { return std::make_shared<SupabaseMigrationService>(); });
    locator.registerLazySingleton<SupabaseMigrationStatusService>(
        [] { return std::make_shared<SupabaseMigrationStatusService>(); });
    locator.registerLazySingleton<ChatHistoryMigrationService>(
        [] { return std::make_shared<ChatHistoryMigrationService>(); });
    locator.registerLazySingleton<ChatHistoryService>([&locator] {
        // The service gets the locator itself, so this row does not show everything it may look
        // up. The last argument is a function, not an id, so it can be asked again after a change
        // of account.
        return std::make_shared<ChatHistoryService>(locator, Clock::system(), signedInAccount(locator));
    });
    locator.registerLazySingleton<AttachmentDisplayService>(
        [] { return std::make_shared<AttachmentDisplayService>(); });
    locator.registerFactory<ChatHistoryCubit>([&locator] {
        // Each lookup makes a new cubit over the same two history services, so separate cubits
        // work on common data.
        return std::make_shared<ChatHistoryCubit>(locator.get<ChatHistoryService>(),
                                                  locator.get<CloudHistoryService>(), Clock::system());
    });
    // A new engine at every lookup; the root app makes the one that is shown.
    locator.registerFactory<HomeCubit>([&locator] {
        // The services looked up here are singletons, so several engines share them while each
        // keeps its own HomeCubit state. Some have their rows further down, so a HomeCubit can be
        // looked up only once those are registered.
        HomeCubit::Services services;
        services.gateway = locator.get<OpenRouterService>();
        services.attachmentProcessing = locator.get<AttachmentProcessingService>();
        services.favorites = locator.get<FavoritesStorageService>();
        services.chatHistory = locator.get<ChatHistoryService>();
        services.savedMessages = locator.get<SavedMessagesStorageService>();
        services.cloudHistory = locator.get<CloudHistoryService>();
        services.fileConverter = locator.get<FileConverterService>();
        services.screenContext = locator.get<ScreenContextService>();
        services.attachmentDisplay = locator.get<AttachmentDisplayService>();
        // A bare pointer that owns nothing: the client belongs to SupabaseService and has to
        // outlive the cubit.
        services.backend = &SupabaseService::client();
        // Worked out anew at each lookup from the current configuration, unlike the singletons
        // around it.
        services.storageAddress = storageAddressOf(AppConfig::current().backendUrl());
        // The same manager that CloudHistoryService was built with, so uploads and cloud history
        // go through one object.
        services.uploader = locator.get<CloudAttachmentManager>();
        services.modelSelection = locator.get<ModelSelectionStorageService>();
        services.textEnhancement = locator.get<TextEnhancementService>();
        // This handle and the next two are not passed to the cubit. The lookups build the
        // singletons together with it, and PromptEnhancementService brings its whole chain along.
        locator.get<SupabaseChatStorageService>();
        locator.get<PromptEnhancementService>();
        locator.get<WebDeepResearchService>();
        return std::make_shared<HomeCubit>(std::move(services));
    });
    locator.registerLazySingleton<WebDeepResearchService>(
        [] { return std::make_shared<WebDeepResearchService>(); });
    locator.registerLazySingleton<VotingTutorialService>(
        [] { return std::make_shared<VotingTutorialService>(); });
    // Takes the same two things as ChatHistoryService, so a change of account needs no new service
    // object.
    locator.registerLazySingleton<FavoritesStorageService>(
        [&locator] { return std::make_shared<FavoritesStorageService>(locator, signedInAccount(locator)); });
    locator.registerLazySingleton<ModelSelectionStorageService>(
        [] { return std::make_shared<ModelSelectionStorageService>(); });
    locator.registerLazySingleton<PersonaStorageService>(
        [] { return std::make_shared<PersonaStorageService>(); });
    locator.registerFactory<PersonaCubit>(
        [&locator] { return std::make_shared<PersonaCubit>(locator.get<PersonaStorageService>()); });
    locator.registerFactory<ContextCubit>(
        [&locator] { return std::make_shared<ContextCubit>(locator.get<ContextAnalysisService>()); });
    locator.registerLazySingleton<SavedMessagesStorageService>(
        [] { return std::make_shared<SavedMessagesStorageService>(); });
    // Holds init until the public chat box step is done; a failure ends init with the rows below
    // missing. The rows above can already be used meanwhile, for instance by the detached sign-in
    // check.
    co_await PublicChatBoxService::initialize();
    // BoxStore::global() is read at the first lookup, which falls within init: opening the
    // transcription history builds TranscriptionStorageService, and that asks for this service.
    locator.registerLazySingleton<ErrorRecoveryService>(
        [] { return std::make_shared<ErrorRecoveryService>(BoxStore::global(), Clock::system()); });
    // Speech runs on the device: the model is the host's dictation model, loaded once in the process.
    locator.registerLazySingleton<GoogleSpeechService>([] {
        GoogleSpeechService::Parts parts;
        parts.engine = std::make_unique<WhisperEngine>();
        // An audio input of its own; AudioRecordingService gets a separate one further down.
        parts.recorder = std::make_unique<QtAudioInput>();
        // Built in place from the folder and the download address. Nothing is loaded at this
        // point: loadSpeechModel calls initialize on the finished service later.
        parts.models.emplace(SpeechModelStore::defaultDocumentsFolder(),
                             SpeechModelStore::configuredDownloadUrl());
        // The engine and the recorder are unique pointers, so the parts can be moved but not
        // copied.
        return std::make_shared<GoogleSpeechService>(std::move(parts));
    });
    locator.registerLazySingleton<RealtimeTranscriptionService>([&locator] {
        // Shares the speech service with the recording service and the transcription cubit, so the
        // model loaded once serves all three.
        return std::make_shared<RealtimeTranscriptionService>(locator.get<GoogleSpeechService>(),
                                                              Clock::system());
    });
    // The recordings lie in the app's data folder, beside the boxes.
    locator.registerLazySingleton<AudioFileManager>(
        [] { return std::make_shared<AudioFileManager>(BoxStore::global().homePath(), Clock::system()); });
    locator.registerLazySingleton<AudioCompressionService>(
        [] { return std::make_shared<AudioCompressionService>(Clock::system()); });
    locator.registerLazySingleton<AudioRecordingService>([&locator] {
        AudioRecordingService::Parts parts;
        // The first build of this service happens inside init, before anything has called
        // loadSpeechModel, so the speech service arrives here without its model being loaded yet.
        parts.speech = locator.get<GoogleSpeechService>();
        parts.files = locator.get<AudioFileManager>();
        parts.compression = locator.get<AudioCompressionService>();
        parts.recovery = locator.get<ErrorRecoveryService>();
        parts.permissions = locator.get<PermissionService>();
        parts.recorder = std::make_unique<QtAudioInput>();
        return std::make_shared<AudioRecordingService>(std::move(parts));
    });
    locator.registerLazySingleton<TranscriptionStorageService>([&locator] {
        return std::make_shared<TranscriptionStorageService>(locator.get<ErrorRecoveryService>(),
                                                             BoxStore::global(), locator, Clock::system());
    });
    locator.registerLazySingleton<BuildingBlocksStorageService>(
        [] { return std::make_shared<BuildingBlocksStorageService>(); });
    // A new holder at every lookup, already loaded; the root app makes the one that is shown.
    locator.registerFactory<BuildingBlocksCubit>([&locator] {
        return std::make_shared<BuildingBlocksCubit>(locator.get<BuildingBlocksStorageService>());
    });
    locator.registerLazySingleton<AudioPlaybackService>([&locator] {
        // The player belongs to this service alone. AudioPermissionService has its row just below,
        // which is early enough because the lambda runs later.
        return std::make_shared<AudioPlaybackService>(std::make_unique<QtAudioPlayer>(),
                                                      locator.get<AudioPermissionService>());
    });
    locator.registerLazySingleton<AudioPermissionService>(
        [] { return std::make_shared<AudioPermissionService>(); });
    locator.registerLazySingleton<AudioPlaybackCubit>([&locator] {
        auto cubit = std::make_shared<AudioPlaybackCubit>(locator.get<AudioPlaybackService>(),
                                                          locator.get<AudioPermissionService>());
        // Runs within the row, so whoever looks up the singleton gets it initialised. reinitApi
        // makes the matching call to close before it resets the locator.
        cubit->initialize();
        return cubit;
    });
    // Needs the rows of TranscriptionStorageService and ErrorRecoveryService above it. It is
    // awaited, so the history is either open or logged as unavailable before the recording service
    // starts.
    co_await initializeTranscriptionHistory(locator);
    // Builds the recording service together with its speech, file, compression, recovery and
    // permission services. Unlike the history step, an exception here leaves init, before the
    // transcription cubit has its row.
    co_await locator.get<AudioRecordingService>()->initialize();
    // The speech model starts loading when the transcription page first opens.
    locator.registerFactory<AudioTranscriptionCubit>(
        [&locator, speechLoading = std::make_shared<bool>(false)] {
            AudioTranscriptionCubit::Services services;
            services.recording = locator.get<AudioRecordingService>();
            services.storage = locator.get<TranscriptionStorageService>();
            services.realtime = locator.get<RealtimeTranscriptionService>();
            services.recovery = locator.get<ErrorRecoveryService>();
            services.speech = locator.get<GoogleSpeechService>();
            // A generator for each cubit, in contrast to the shared services around it.
            services.uuids = std::make_shared<UuidGenerator>();
            // The flag sits behind a shared pointer because a lambda that is not mutable cannot
            // change a captured bool, and so that copies of the lambda see the same flag. The
            // first lookup finds false, sets it and starts the load; later ones find true and skip
            // it. It records that loading began, not that it succeeded. After a reset, init
            // registers a new lambda with a fresh flag, matching the new speech service.
            if (!*speechLoading) {
                *speechLoading = true;
                // Not awaited, so the page gets its cubit at once, while the model may still be
                // loading. The speech handle is copied here, before `services` is moved from
                // below.
                detach(loadSpeechModel(services.speech));
            }
            return std::make_shared<AudioTranscriptionCubit>(std::move(services));
        });
    // The last step: init completes once the flags service has initialised. A failure still
    // reaches whoever awaits init, though every row is registered by then.
    co_await locator.get<FeatureFlagService>()->initialize();
}

// Rebuilds the container while the app runs. Each await can return to the event loop, so between
// the reset and the end of init other code may find the locator empty or partly filled; handles
// taken before the reset keep referring to the old objects.
QCoro::Task<> reinitApi() {
    ServiceLocator& locator = serviceLocator();
    // On a locator that init has not filled there is no cubit to look up, so the close is skipped.
    if (locator.isRegistered<AudioPlaybackCubit>()) {
        // Closed before the reset, while the playback and permission services it was built with
        // are still registered. If nobody has asked for the cubit yet, this lookup builds and
        // initialises it first.
        locator.get<AudioPlaybackCubit>()->close();
    }
    // Awaited to the end before anything is registered again, so the new rows do not meet the old
    // ones.
    co_await locator.reset();
    // Comes after the reset and before init, whose logo rows look up a Box that init itself does
    // not register.
    co_await BoxStorageService::openCommonBox();
    co_await init();
    co_await locator.allReady();
    // Has to follow init, because the router lookup needs its new row. Otherwise GlobalConstants
    // would keep the navigator of the router from before the reset.
    GlobalConstants::setNavState(locator.get<MainRouter>()->router().navigator());
}

}  // namespace di
