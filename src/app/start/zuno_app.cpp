#include "start/zuno_app.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/language/language_cubit.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/native_voice_service.h"
#include "core/state/cubit_scope.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/overlay_home_wrapper.h"
#include "features/tab/cubit/tab_cubit.h"
#include "l10n/localization_scope.h"
#include "shared/services/feedback_form.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/feedback_sheet.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_theme.h"

#include <QVBoxLayout>

ZunoApp::ZunoApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zunoApp"));
    setWindowTitle(QStringLiteral("Quillox"));
    ServiceLocator& locator = serviceLocator();
    m_mainRouter = locator.get<MainRouter>();
    m_language = locator.get<LanguageCubit>();

    // Always the dark theme, whatever the desktop's appearance.
    m_theme = new ThemeScope(this, ZunoTheme::darkThemeData(this));
    m_localization = new LocalizationScope(this);
    m_holders = new CubitScope(this);
    m_holders->provide<TabCubit>(locator.get<TabCubit>(), true);
    m_holders->provide<LanguageCubit>(m_language, true);
    // The sign-in holder lives as long as the process, as the service it follows.
    const auto auth = locator.get<AuthCubit>();
    m_holders->provide<AuthCubit>(auth, false);
    // The attachment holder outlives this root; the voice overlay finds it as the screenshot's target.
    const auto attachments = locator.get<FileAttachmentCubit>();
    m_holders->provide<FileAttachmentCubit>(attachments, false);
    m_holders->provideAs<SelectedFilesTarget>(attachments);
    // The one chat engine of the app, for both window modes; the voice overlay dictates into it.
    const auto engine = locator.get<HomeCubit>();
    m_holders->provide<HomeCubit>(engine, true);
    m_holders->provideAs<VoiceInputTarget>(engine);
    detach(engine->init());
    // The open chat and the favourite models are the account's own: the next account to sign in starts on
    // an empty chat and sees its own favourites.
    connect(auth.get(), &CubitBase::stateChanged, this, [this, engine, auth] {
        const QString account = auth->state().user ? auth->state().user->id : QString();
        if (account == m_signedInAccount) {
            return;
        }
        if (!m_signedInAccount.isEmpty()) {
            engine->leaveChatOfSignedOutAccount();
        }
        engine->refreshFavorites();
        m_signedInAccount = account;
    });
    // The saved building blocks, which the chat bubbles add to and the editor's drawer lists.
    m_holders->provide<BuildingBlocksCubit>(locator.get<BuildingBlocksCubit>(), true);
    m_toasts = new ToastHost(this);
    FeedbackForm::setOpener([](QWidget* context) {
        ZunoBottomSheet::Options options;
        options.objectName = QStringLiteral("feedbackSheetHost");
        ZunoBottomSheet::show(context, new FeedbackSheet(AnalyticsBackend::instance().feedback()), options);
    });

    // Text scaling by display type comes with the theme's fonts; the shake gesture has no meaning on a
    // desktop, so nothing listens for one.
    ZunoScaffold::Options frame;
    frame.body = m_mainRouter->router().navigator();
    frame.backgroundColor = ZunoContextExtension::colorScheme(this).surface;
    auto* page = new ZunoScaffold(frame);
    // The desktop integration gives the router the window mode to follow; the voice client came up
    // with it.
    AppModeNotifier* mode = m_mainRouter->modeNotifier();
    auto* wrapper = new OverlayHomeWrapper(page, mode, mode ? &NativeVoiceService::instance() : nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrapper);

    applyLanguage();
    connect(m_language.get(), &CubitBase::stateChanged, this, &ZunoApp::applyLanguage);
    m_mainRouter->router().start();
}

// The navigator goes with this root; the router in the container is made anew with the container.
ZunoApp::~ZunoApp() {
    FeedbackForm::setOpener({});
}

void ZunoApp::applyLanguage() {
    m_localization->setLocale(m_language->state().locale);
    ThemeScope::notifyTree(this);
}
