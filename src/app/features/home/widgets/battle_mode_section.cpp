/*
 * Shows a banner button for one comparison mode while that mode's flag is set in the cubit's
 * state, and collapses to nothing otherwise. The mode is fixed at construction; state changes only
 * switch the banner on or off. A relevant change runs rebuild, which copies the three flags and
 * calls applyTheme to recreate the button. A tap starts showModeInfo, which waits for the dialog
 * and leaves the mode if the exit action was chosen.
 */
#include "features/home/widgets/battle_mode_section.h"

#include "core/errors/detached_task.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/comparison_mode_info_dialog.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>

BattleModeSection::BattleModeSection(std::shared_ptr<HomeCubit> cubit, bool isSideBySide, bool isDeepResearch,
                                     QWidget* parent)
    : ZunoWidget(parent),
      m_cubit(std::move(cubit)),
      m_mode(isDeepResearch ? ComparisonMode::deepResearch
             : isSideBySide ? ComparisonMode::sideBySide
                            : ComparisonMode::battle) {
    setObjectName(QStringLiteral("battleModeSection"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_cubit.get(), &HomeCubit::stateChanged, this, [this] {
        const HomeState& state = m_cubit->state();
        // Comparing with the copied flags keeps unrelated state changes from destroying and
        // recreating the button.
        if (state.isBattleModeEnabled != m_battle || state.isSideBySideModeEnabled != m_sideBySide ||
            state.isWebDeepResearchEnabled != m_deepResearch) {
            rebuild();
        }
    });
    rebuild();
}

QString BattleModeSection::bannerLabel(ComparisonMode mode) {
    switch (mode) {
        case ComparisonMode::battle:
            return QStringLiteral("⚔️ Battle Mode");
        case ComparisonMode::sideBySide:
            return QStringLiteral("⚖️ Side by Side");
        case ComparisonMode::deepResearch:
            break;
    }
    return QStringLiteral("🔬 Deep Research");
}

std::optional<ComparisonMode> BattleModeSection::activeMode(const HomeState& state) {
    // The order of the tests is the precedence: with the battle and deep research flags both set,
    // the result is battle.
    if (state.isBattleModeEnabled) {
        return ComparisonMode::battle;
    }
    if (state.isSideBySideModeEnabled) {
        return ComparisonMode::sideBySide;
    }
    if (state.isWebDeepResearchEnabled) {
        return ComparisonMode::deepResearch;
    }
    return std::nullopt;
}

bool BattleModeSection::isShown() const {
    switch (m_mode) {
        case ComparisonMode::battle:
            return m_battle;
        case ComparisonMode::sideBySide:
            return m_sideBySide;
        case ComparisonMode::deepResearch:
            break;
    }
    return m_deepResearch;
}

void BattleModeSection::rebuild() {
    const HomeState& state = m_cubit->state();
    // The flags are copied before applyTheme because isShown reads the copies, not the cubit.
    m_battle = state.isBattleModeEnabled;
    m_sideBySide = state.isSideBySideModeEnabled;
    m_deepResearch = state.isWebDeepResearchEnabled;
    applyTheme();
}

void BattleModeSection::applyTheme() {
    // The button is made anew on each theme or flag change, since its options carry theme colours.
    // Clearing the pointer matters when the banner is off: button() and sizeHint then see null,
    // not a deleted widget.
    delete m_button;
    m_button = nullptr;
    if (isShown()) {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        ZunoButton::Options options;
        options.text = bannerLabel(m_mode);
        options.textStyle =
            ZunoContextExtension::textTheme(this).labelSmall.withSize(10).withColor(colors.surface);
        options.height = 24;
        options.padding = QMargins(10, 0, 10, 0);
        options.style = ZunoButtonStyle::filled;
        // The press handler cannot await, so the coroutine is handed to detach.
        options.onPressed = [this] { detach(showModeInfo()); };
        m_button = new ZunoButton(options, this);
        m_button->setObjectName(QStringLiteral("comparisonBanner"));
        m_button->setMaximumWidth(LayoutHelper::isDisplayMobile(this) ? kMobileMaxWidth : kDesktopMaxWidth);
        m_button->setMinimumHeight(kMinHeight);
        m_layout->addWidget(m_button);
    }
    setVisible(isShown());
    // Tells the parent layout that sizeHint has changed, for example to 0 x 0 when the banner goes
    // off.
    updateGeometry();
}

QSize BattleModeSection::sizeHint() const {
    // The hint is capped by the button's maximum width, so on desktop a button that wants 230
    // reports 190. While hidden the section claims no space.
    return isShown() && m_button ? m_button->sizeHint().boundedTo(m_button->maximumSize()) : QSize(0, 0);
}

QSize BattleModeSection::minimumSizeHint() const {
    return sizeHint();
}

QCoro::Task<> BattleModeSection::showModeInfo() {
    // The engine as it is at the tap; the banner may be gone by the time the dialog closes.
    const std::shared_ptr<HomeCubit> cubit = m_cubit;
    const ComparisonMode mode = m_mode;
    QCoro::Task<QString> shown = Dialogs::show(this, new ComparisonModeInfoDialog(mode));
    const QString answer = co_await std::move(shown);
    // Any other answer, such as one from simply closing the dialog, leaves the mode on.
    if (answer != QLatin1String(ComparisonModeInfoDialog::kExitAction)) {
        co_return;
    }
    // From here on only the local copies are used, because this widget may have been destroyed
    // during the wait.
    switch (mode) {
        case ComparisonMode::battle:
            cubit->toggleBattleMode();
            break;
        case ComparisonMode::sideBySide:
            cubit->resetSideBySideMode();
            break;
        case ComparisonMode::deepResearch:
            cubit->disableWebDeepResearch();
            break;
    }
}
