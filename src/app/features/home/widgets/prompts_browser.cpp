/*
 * Shows a searchable prompt catalogue with a header, a search field and a body that switches
 * between a spinner, a message and the list. Catalogue changes arrive from the HomeCubit through
 * render, and typed text arrives through setQuery; both update the list model first and then
 * choose the body from what it keeps. Clicking a row opens the prompt's detail dialog. applyTheme
 * supplies fonts, colours and translated texts, and needs the widgets to be built.
 */
#include "features/home/widgets/prompts_browser.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/prompt_detail_dialog.h"
#include "features/home/widgets/prompt_list_delegate.h"
#include "features/home/widgets/prompt_list_model.h"

#include "core/errors/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/desktop/url_launcher.h"
#include "platform/time/clock.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kBrowserMargin = 16;

// Accepts web addresses alone: a malformed value or another scheme yields an empty QUrl, and the
// constructor then leaves the suggest button out.
QUrl communityInviteAddress() {
    const QUrl address(AppConfig::current().value(ConfigKeys::kCommunityInviteUrl));
    return address.isValid() && (address.scheme() == u"https" || address.scheme() == u"http") ? address
                                                                                              : QUrl();
}

}  // namespace

PromptsBrowser::PromptsBrowser(std::shared_ptr<HomeCubit> home, Options options, QWidget* parent)
    : ZunoWidget(parent), m_home(std::move(home)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("promptsBrowser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kBrowserMargin, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kBrowserMargin, 0, kBrowserMargin, 0);
    header->setSpacing(8);
    ZunoIconButton::Options closeOptions;
    closeOptions.icon = m_options.isPage ? ZunoGlyph::back : ZunoGlyph::close;
    closeOptions.onPressed = [this] {
        // Without an onClose callback the button does nothing.
        if (m_options.onClose) {
            m_options.onClose();
        }
    };
    auto* close = new ZunoIconButton(closeOptions, this);
    close->setObjectName(QStringLiteral("promptsCloseButton"));
    close->setToolTip(m_options.isPage ? QStringLiteral("Back") : QStringLiteral("Close"));
    header->addWidget(close);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("promptsTitle"));
    header->addWidget(m_title, 1);
    if (const QUrl invite = communityInviteAddress(); !invite.isEmpty()) {
        ZunoButton::Options suggestOptions;
        suggestOptions.height = 36;
        // The lambda captures the pointer and the address instead of this. A launcher passed in
        // must outlive the button; with none, the platform default is looked up at the click.
        UrlLauncher* launcher = m_options.launcher;
        suggestOptions.onPressed = [launcher, invite] {
            (launcher != nullptr ? *launcher : UrlLauncher::platformDefault()).launch(invite);
        };
        m_suggest = new ZunoButton(suggestOptions, this);
        m_suggest->setObjectName(QStringLiteral("suggestPromptButton"));
        header->addWidget(m_suggest);
    }
    column->addLayout(header);

    ZunoTextField::Options searchOptions;
    searchOptions.borderRadius = 12;
    searchOptions.focusedBorderWidth = 2;
    searchOptions.onChanged = [this](const QString& text) { setQuery(text); };
    // The icon is remembered so that applyTheme can recolour it without rebuilding the field.
    searchOptions.prefixBuilder = [this](bool) {
        ZunoSVGIcon::Options icon;
        icon.size = 20;
        icon.glyph = ZunoGlyph::search;
        icon.color = ZunoContextExtension::theme(this).hintColor;
        m_searchIcon = new ZunoSVGIcon(icon);
        return m_searchIcon.data();
    };
    searchOptions.suffixBuilder = [this](bool) {
        ZunoSVGIcon::Options icon;
        icon.size = 20;
        icon.glyph = ZunoGlyph::close;
        icon.color = ZunoContextExtension::theme(this).hintColor;
        icon.cursor = Qt::PointingHandCursor;
        icon.onTap = [this] { m_search->setText(QString()); };
        auto* clear = new ZunoSVGIcon(icon);
        clear->setObjectName(QStringLiteral("clearSearchButton"));
        // A newly built icon takes its visibility from the model's query; setQuery updates it from
        // then on.
        clear->setVisible(!m_model->query().isEmpty());
        m_clear = clear;
        return clear;
    };
    // Created before the search field, because suffixBuilder reads the query from it.
    m_model = new PromptListModel(this);
    m_search = new ZunoTextField(searchOptions, nullptr, this);
    m_search->setObjectName(QStringLiteral("promptsSearchField"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kBrowserMargin, 0, kBrowserMargin, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_body = new QStackedLayout;
    m_loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new ZunoLoading(std::nullopt, m_loading), 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("promptsMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_body->addWidget(m_message);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("promptsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    // applyTheme casts the delegate back to PromptListDelegate, so another type here would break
    // that cast.
    m_list->setItemDelegate(new PromptListDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cards can be a dozen lines tall, and scrolling by item would jump a whole card at a time.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Card heights depend on the viewport's width, so a resize has to lay the rows out again.
    m_list->setResizeMode(QListView::Adjust);
    // Long catalogues lay out a batch at a time instead of all at once.
    m_list->setLayoutMode(QListView::Batched);
    // Rows act as buttons: clicked is still emitted without a selection.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setContentsMargins(0, PromptListDelegate::kGap / 2, 0, PromptListDelegate::kGap / 2);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { openPrompt(index.row()); });
    m_body->addWidget(m_list);
    column->addLayout(m_body, 1);

    // With this as the connection's context, the slot is dropped when the browser is destroyed.
    CubitBase* holder = m_home.get();
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_home->state()); });
    // The signal reports later changes, so the state that already exists is drawn once here.
    render(m_home->state());
    applyTheme();
}

PromptsBrowser::~PromptsBrowser() = default;

// Null while the spinner or the list is showing.
QLabel* PromptsBrowser::shownMessage() const {
    return m_body->currentWidget() == m_message ? m_message : nullptr;
}

// The new query can leave no rows or bring some back, so render must choose the body again. The
// clear icon is checked because it may not exist.
void PromptsBrowser::setQuery(const QString& query) {
    m_model->setQuery(query);
    if (m_clear) {
        m_clear->setVisible(!query.isEmpty());
    }
    render(m_home->state());
}

// The model is updated first because the choice below asks for its row count. Loading wins over
// prompts already present. setQuery calls this with an unchanged state, which the model's equality
// check turns into no reset.
void PromptsBrowser::render(const HomeState& state) {
    m_model->setPrompts(state.prompts);
    m_catalogueEmpty = state.prompts.isEmpty();
    if (state.isPromptsLoading) {
        m_body->setCurrentWidget(m_loading);
    } else if (m_catalogueEmpty || m_model->rowCount() == 0) {
        m_body->setCurrentWidget(m_message);
        showMessageText();
    } else {
        m_body->setCurrentWidget(m_list);
    }
}

// Tells an empty catalogue from a search without matches: with 0 prompts the first text shows,
// with 50 prompts and no match the second. Without a localization scope the label is left as it
// is, and applyTheme calls this again.
void PromptsBrowser::showMessageText() {
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_message->setText(m_catalogueEmpty ? texts.noPromptsAvailable() : texts.noPromptsFound());
}

void PromptsBrowser::openPrompt(int row) {
    // Also turns away an invalid index, whose row is -1.
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    Clock& clock = m_options.clock != nullptr ? *m_options.clock : Clock::system();
    // The router from the options comes first; otherwise the one found from this widget is used.
    const QPointer<ZunoRouter> router = m_options.router ? m_options.router.data() : ZunoRouter::of(this);
    detach(PromptDetailDialog::open(this, m_model->promptAt(row), router, clock));
}

void PromptsBrowser::applyTheme() {
    // The list is the last of the widgets used here to be built, so a null means construction is
    // still under way.
    if (m_list == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.headlineSmall);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setText(texts.prompts());
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    // The button exists only with a usable invite address.
    if (m_suggest != nullptr) {
        m_suggest->setText(texts.suggestAPrompt());
    }
    // Either icon may be absent, so each is checked.
    for (ZunoSVGIcon* icon : {m_searchIcon.data(), m_clear.data()}) {
        if (icon != nullptr) {
            icon->setColor(theme.hintColor);
        }
    }
    m_search->setHintText(texts.searchPrompts());
    m_message->setFont(ZunoContextExtension::font(this, theme.textTheme.bodyLarge));
    // Run even while the message is hidden, so its text is in the current language when render
    // brings it up.
    showMessageText();
    setLabelTextColor(m_message, withOpacity(theme.colorScheme.onSurface, 0.7));
    QFont actFont = ZunoContextExtension::font(this, theme.textTheme.titleMedium);
    actFont.setWeight(QFont::DemiBold);
    // Passing a new look also drops the delegate's cached heights, which were measured with the
    // previous fonts.
    static_cast<PromptListDelegate*>(m_list->itemDelegate())
        ->setLook({.actFont = actFont,
                   .textFont = ZunoContextExtension::font(this, theme.textTheme.bodyMedium),
                   .actColor = theme.colorScheme.primary,
                   .textColor = withOpacity(theme.colorScheme.onSurface, 0.8),
                   .fill = withOpacity(theme.colorScheme.surface, 0.6),
                   .outline = withOpacity(theme.colorScheme.outlineVariant, 0.6)});
    // Lays the rows out with the new heights at once.
    m_list->doItemsLayout();
}
