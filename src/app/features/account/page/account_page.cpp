/*
 * Shows the account page: a loading view, a failure view and a scrolling content view in one
 * stack, under a floating feedback button. The constructor builds this frame once and queues a
 * single load of the community data. Each change of the account, auth or language state leads to
 * render, which picks the view and, for content, throws the old widgets away and builds new ones
 * from the current states. Sections therefore never update themselves; they copy what they need
 * while being built. Dialogs run as detached coroutines that may outlive the page.
 */
#include "features/account/page/account_page.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/language/language_cubit.h"
#include "core/state/cubit_scope.h"
#include "features/account/cubit/account_cubit.h"
#include "features/account/widgets/account_deletion_progress_dialog.h"
#include "features/account/widgets/account_icon.h"
#include "features/account/widgets/account_label_style.h"
#include "features/account/widgets/delete_account_dialog.h"
#include "features/account/widgets/edit_profile_sheet.h"
#include "features/account/widgets/settings_sheet.h"
#include "features/auth/cubit/auth_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localization_watch.h"
#include "shared/enums/message_type.h"
#include "shared/services/dialogs.h"
#include "shared/services/feedback_form.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/failure_sentence.h"
#include "shared/utils/kit_texts.h"
#include "shared/utils/url_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Serves as the height of both the strip and its tiles, so a tile fills the strip exactly.
constexpr int kMixableStripHeight = 100;
constexpr int kMixableTileWidth = 80;
constexpr int kMixableTileGap = 12;
constexpr double kMixableTileRadius = 12;
constexpr int kBioLines = 2;
constexpr int kFeedbackButtonWidth = 120;
constexpr int kFeedbackButtonHeight = 40;
// The scaffold's margin around its floating element.
constexpr int kFeedbackButtonMargin = 16;
constexpr int kFeedbackButtonPadding = 8;
constexpr int kFeedbackIconSize = 14;
constexpr int kFeedbackIconGap = 4;
// Fixed reds, the same in both themes, unlike the other colours here, which come from the scheme.
const QColor kLogoutRed(0xE5, 0x39, 0x35);
const QColor kDeleteDarkRed(0xB7, 0x1C, 0x1C);

const ZunoColorScheme& accountColors(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context);
}

const ZunoTextTheme& accountTexts(const QWidget* context) {
    return ZunoContextExtension::textTheme(context);
}

// The quiet ink of counts, chevrons and subtitles: the colour extension's grey reads at 2.6:1 on the
// cards, the scheme's variant ink at 4.5:1 or more on every account surface of both themes.
QColor accountGrey(const QWidget* context) {
    return accountColors(context).onSurfaceVariant;
}

QLabel* accountLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default and would render markup. Names and other texts that
    // come from data must appear exactly as written.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    return label;
}

// A rounded box in the surface-variant colour holding `content`.
QFrame* accountCard(const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    QColor fill = accountColors(parent).surfaceVariant;
    // The selector carries the object name because QLabel is a QFrame too: a bare QFrame rule
    // would give each label in the card its own filled, rounded box. HexArgb keeps the colour's
    // alpha.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                            .arg(name, fill.name(QColor::HexArgb)));
    return card;
}

// A widget that runs `onTap` when clicked; inert without one.
class AccountTapArea : public QWidget {
public:
    AccountTapArea(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        // Without an action there is neither a hand cursor nor a button role, so a row that only
        // shows a count does not present itself as pressable.
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
            AccessibleControl::describe(this, QAccessible::Button, [this] { m_onTap(); });
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only if the pointer is still inside, so a press can be called off by
        // dragging away. The action may lead to a rebuild of the content that holds this widget;
        // render deletes it later for that reason.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// One tile of the mixables strip: the post's picture as a cover over dark grey, or the outlined
// plus tile that starts the strip.
class MixableTile : public ZunoWidget {
public:
    // An add tile ignores `image`. A post without a picture, or with an empty address, gets no
    // image widget and shows the dark grey ground alone.
    MixableTile(std::optional<QString> image, bool addTile, QWidget* parent)
        : ZunoWidget(parent), m_addTile(addTile) {
        setFixedSize(kMixableTileWidth, kMixableStripHeight);
        if (addTile) {
            // Grey is a placeholder colour; applyTheme sets the real one from the scheme.
            m_plus = new AccountIcon(AccountIcon::Kind::plus, 28, Qt::gray, this);
            // Centres the 28 wide icon in the 80 × 100 tile: (80 - 28) / 2 = 26 and (100 - 28) / 2
            // = 36.
            m_plus->move((kMixableTileWidth - 28) / 2, (kMixableStripHeight - 28) / 2);
        } else if (image && !image->isEmpty()) {
            ZunoImage::Options options;
            options.imageUrl = *image;
            options.radius = kMixableTileRadius;
            options.borderWidth = 0;
            auto* picture = new ZunoImage(options, this);
            picture->setObjectName(QStringLiteral("mixableImage"));
            picture->setGeometry(rect());
        }
    }

protected:
    void applyTheme() override {
        if (m_plus) {
            m_plus->setColor(accountColors(this).onSurfaceVariant);
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the centre of the 1 wide outline on pixel centres, so
        // it is drawn sharp and not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_addTile) {
            painter.setPen(QPen(accountColors(this).outline, 1));
            painter.drawRoundedRect(box, kMixableTileRadius, kMixableTileRadius);
            return;
        }
        // Painted by the tile itself, below its child image, so it shows wherever the image does
        // not cover it.
        QPainterPath shape;
        shape.addRoundedRect(box, kMixableTileRadius, kMixableTileRadius);
        painter.fillPath(shape, QColor(0x42, 0x42, 0x42));
    }

private:
    bool m_addTile;
    AccountIcon* m_plus = nullptr;
};

// A list row: icon, title, the count in grey and a forward arrow.
QWidget* accountListItem(AccountIcon::Kind icon, const QString& title, int count, std::function<void()> onTap,
                         const QString& name, QWidget* parent) {
    // `parent` serves as the source of colours and fonts. The callers pass the page and then add
    // the row to a card's layout, which makes the card its real parent.
    auto* row = new AccountTapArea(std::move(onTap), parent);
    row->setObjectName(name);
    row->setMinimumHeight(52);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 12, 8);
    layout->setSpacing(12);
    layout->addWidget(new AccountIcon(icon, 22, accountColors(parent).onSurface, row));
    auto* titleLabel = accountLabel(title, QStringLiteral("listItemTitle"), row);
    styleAccountLabel(titleLabel, parent, accountTexts(parent).bodyLarge, accountColors(parent).onSurface);
    // The stretch gives the title all the spare width and pushes count and chevron to the right
    // edge.
    layout->addWidget(titleLabel, 1);
    auto* countLabel = accountLabel(QString::number(count), QStringLiteral("listItemCount"), row);
    styleAccountLabel(countLabel, parent, accountTexts(parent).bodyLarge, accountGrey(parent));
    layout->addWidget(countLabel);
    layout->addWidget(new AccountIcon(AccountIcon::Kind::chevron, 18, accountGrey(parent), row));
    return row;
}

QWidget* accountSectionHeader(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(4, 20, 4, 8);
    column->setSpacing(2);
    // The title becomes part of the object name, for example "sectionHeader_Mixables", so the
    // headers can be told apart by name.
    auto* titleLabel = accountLabel(title, QStringLiteral("sectionHeader_") + title, header);
    styleAccountLabel(titleLabel, parent, accountTexts(parent).titleMedium.withWeight(QFont::Bold),
                      accountColors(parent).onSurface);
    column->addWidget(titleLabel);
    // An empty subtitle creates no label, which would otherwise still take its line and the
    // spacing.
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel = accountLabel(subtitle, QStringLiteral("sectionSubtitle"), header);
        subtitleLabel->setWordWrap(true);
        styleAccountLabel(subtitleLabel, parent, accountTexts(parent).bodySmall, accountGrey(parent));
        column->addWidget(subtitleLabel);
    }
    return header;
}

// A card with a large heavy title and its content below.
QFrame* accountSectionCard(const QString& title, const QString& name, QWidget* parent,
                           QVBoxLayout*& content) {
    QFrame* card = accountCard(name, parent);
    // Handed out through the reference parameter so that the caller can add its rows below the
    // title. The card owns the layout.
    content = new QVBoxLayout(card);
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(12);
    auto* titleLabel = accountLabel(title, name + QStringLiteral("Title"), card);
    titleLabel->setWordWrap(true);
    styleAccountLabel(titleLabel, parent,
                      accountTexts(parent).headlineSmall.withSize(32).withWeight(QFont::Black),
                      accountColors(parent).onSurface);
    content->addWidget(titleLabel);
    return card;
}

// A full-width kit button with a line icon at its left; the icon gives way to the button's spinner.
ZunoButton* accountActionButton(const QString& text, AccountIcon::Kind icon, const QColor& color,
                                bool loading, std::function<void()> onPressed, const QString& name,
                                QWidget* parent) {
    // While `loading` is set the button is disabled as well, so the action cannot be started a
    // second time.
    ZunoButton::Options options;
    options.text = text;
    options.color = color;
    options.loading = loading;
    options.enabled = !loading;
    options.onPressed = std::move(onPressed);
    auto* button = new ZunoButton(options, parent);
    button->setObjectName(name);
    // The icon is left out during loading to make room for the spinner. The page rebuilds its
    // buttons when the auth state changes, which brings the icon back.
    if (!loading) {
        auto* glyph = new AccountIcon(icon, 22, Qt::white, button);
        glyph->setObjectName(name + QStringLiteral("Icon"));
        // Placed by hand, outside any layout: 18 from the left and centred in height. A button 56
        // high would put it at y = (56 - 22) / 2 = 17.
        glyph->move(18, (int(options.height) - 22) / 2);
    }
    return button;
}

}  // namespace

// `language` may be null; the page then just does not follow language changes. `auth` is used
// without a check and has to be there.
AccountPage::AccountPage(std::shared_ptr<AuthCubit> auth, std::shared_ptr<LanguageCubit> language,
                         QWidget* parent)
    : ZunoWidget(parent), m_auth(std::move(auth)), m_language(std::move(language)) {
    setObjectName(QStringLiteral("accountPage"));
    m_account = serviceLocator().get<AccountCubit>();
    (new CubitScope(this))->provide<AccountCubit>(m_account, true);
    // Starts with the error already in the state, so one that was raised before this page opened
    // is not announced again.
    m_lastAuthError = m_auth->state().errorMessage;

    // The order of the addWidget calls fixes the indices render uses: 0 for loading, 1 for
    // failure, 2 for the content.
    m_views = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* spinner = new ZunoLoading(std::nullopt, loading);
    spinner->setObjectName(QStringLiteral("accountLoading"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_views->addWidget(loading);
    m_failure = new QLabel;
    // The failure text can come from a service, so it is shown literally and not as markup.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setObjectName(QStringLiteral("accountFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_views->addWidget(m_failure);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("accountScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always present, so the width left for the content stays the same whether or not it overflows
    // the view.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lets the page's own surface show behind the content.
    m_scroll->viewport()->setAutoFillBackground(false);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The feedback pill floats 16 above the page's bottom edge: the content scrolls above its band, so
    // the pill never rests on a control.
    auto* scrolled = new QWidget;
    auto* aboveThePill = new QVBoxLayout(scrolled);
    // Reserves 40 + 2 × 16 = 72 at the bottom: the button's height, its margin below and the same
    // gap above.
    aboveThePill->setContentsMargins(0, 0, 0, kFeedbackButtonHeight + 2 * kFeedbackButtonMargin);
    aboveThePill->addWidget(m_scroll);
    m_views->addWidget(scrolled);

    ZunoScaffold::Options frame;
    frame.body = m_views;
    frame.floatingElement = buildFeedbackButton();
    auto* scaffold = new ZunoScaffold(frame, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);

    // Using the page as the receiver ends the connection with it, so a later state cannot reach a
    // destroyed page.
    connect(m_account.get(), &CubitBase::stateChanged, this, &AccountPage::render);
    // The page's texts come from the window's: a state that arrives while a full-screen page has taken the
    // tab shell out of the window is shown once the page is back in it.
    new LocalizationWatch(this, [this] { render(); });
    connect(m_auth.get(), &CubitBase::stateChanged, this, &AccountPage::onAuthState);
    if (m_language) {
        connect(m_language.get(), &CubitBase::stateChanged, this, &AccountPage::render);
    }
    // Loaded once the page stands in its window, whose texts the content reads.
    QMetaObject::invokeMethod(
        this, [this] { detach(m_account->init()); }, Qt::QueuedConnection);
}

AccountPage::~AccountPage() = default;

QWidget* AccountPage::buildFeedbackButton() {
    // Created without a parent, as the scaffold receives it as its floating element. The colours
    // are not set here but in applyTheme, which finds the button and its parts by object name.
    auto* button = new AccountTapArea([this] { FeedbackForm::open(this); }, nullptr);
    button->setObjectName(QStringLiteral("sendFeedbackButton"));
    button->setFixedSize(kFeedbackButtonWidth, kFeedbackButtonHeight);
    // Without this attribute a plain QWidget subclass does not paint the background and border its
    // style sheet gives it.
    button->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(kFeedbackButtonPadding, 0, kFeedbackButtonPadding, 0);
    row->setSpacing(kFeedbackIconGap);
    row->addWidget(new AccountIcon(AccountIcon::Kind::feedback, kFeedbackIconSize, Qt::gray, button));
    auto* text = accountLabel(QStringLiteral("Send Feedback"), QStringLiteral("sendFeedbackText"), button);
    row->addWidget(text, 1);
    return button;
}

// Reports new auth errors and redraws, because the user card and the action buttons depend on the
// auth state.
void AccountPage::onAuthState() {
    const AuthState& state = m_auth->state();
    // A state that still carries the same error is not reported again. Once the error has been
    // cleared, the remembered value is empty too, so the same text is announced when it comes
    // back.
    if (state.errorMessage && state.errorMessage != m_lastAuthError) {
        GlobalMessageService::show(MessageType::error, *state.errorMessage);
    }
    m_lastAuthError = state.errorMessage;
    render();
}

// Restyles what lives as long as the page, then calls render, since the content's parts take their
// colours when built and need rebuilding to follow a new theme.
void AccountPage::applyTheme() {
    // Looked up by name and skipped if absent, so the method also copes with being called before
    // the button exists.
    if (auto* feedback = findChild<QWidget*>(QStringLiteral("sendFeedbackButton"))) {
        const ZunoColorScheme& colors = accountColors(this);
        feedback->setStyleSheet(
            QStringLiteral(
                "#sendFeedbackButton { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(colors.surfaceVariant.name(), colors.outlineVariant.name()));
        if (auto* text = feedback->findChild<QLabel*>(QStringLiteral("sendFeedbackText"))) {
            // The card keeps its 120 × 40: the caption takes the largest size that fits beside the icon.
            ZunoTextStyle style = accountTexts(this).labelMedium.withWeight(QFont::DemiBold);
            // 120 - 2 × 8 - 14 - 4 leaves 86 for the caption.
            const int room =
                kFeedbackButtonWidth - kFeedbackButtonPadding * 2 - kFeedbackIconSize - kFeedbackIconGap;
            // Tries sizes downwards in half steps and stops at the first that fits. From 12 it
            // goes 12, 11.5, 11 and so on to 8.5; if none fits, that last size stays.
            for (double size = style.size; size > 8; size -= 0.5) {
                style = style.withSize(size);
                if (QFontMetricsF(ZunoContextExtension::font(this, style)).horizontalAdvance(text->text()) <=
                    room) {
                    break;
                }
            }
            styleAccountLabel(text, this, style, colors.onSurface);
        }
        if (auto* icon = feedback->findChild<AccountIcon*>()) {
            icon->setColor(colors.onSurface);
        }
    }
    styleAccountLabel(m_failure, this, accountTexts(this).bodyLarge, accountColors(this).onSurface);
    render();
}

// Can be called at any time and as often as needed: it reads the current states and carries
// nothing over except the scroll position.
void AccountPage::render() {
    // Without a localization scope above the page the texts cannot be looked up. Nothing is lost
    // by returning, as the LocalizationWatch set up in the constructor calls render again.
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    const AccountState& state = m_account->state();
    switch (state.status) {
        case AccountStatus::loading:
            // The content widgets stay in place behind the spinner and are replaced by the next
            // content render.
            m_views->setCurrentIndex(0);
            return;
        case AccountStatus::failure:
            m_failure->setText(failureSentence(AppLocalizations::of(this), state.errorMessage));
            m_views->setCurrentIndex(1);
            return;
        // The initial state shows the content as well, with zero counts, until the queued load
        // reports loading.
        case AccountStatus::initial:
        case AccountStatus::success:
            break;
    }
    // Read before the old content is taken out, because the bar loses its range with it. If the
    // new content is shorter, the bar limits the restored value to its own maximum.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The old content may hold the control whose press led here: it goes once the press is over.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("accountContent"));
    // In place first, so the content's parts find the page's theme and texts while they are built.
    m_scroll->setWidget(holder);
    buildContent(holder);
    // The new content has its height once laid out; the reader stays where they were.
    QMetaObject::invokeMethod(
        m_scroll, [scroll = m_scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); },
        Qt::QueuedConnection);
    // Switched only after the build, so the view that was showing stays until the content is
    // complete.
    m_views->setCurrentIndex(2);
}

// Puts the sections together from top to bottom. `holder` must already hang in the scroll area,
// since the builders look up theme and texts through the page.
void AccountPage::buildContent(QWidget* holder) {
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 16, 16, 80);
    auto* content = new QWidget(holder);
    // Limits the line length on wide windows; below that width the column follows the page.
    content->setMaximumWidth(kMaxContentWidth);
    row->addWidget(content, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(content));
    // The headers get the page as parent only for their styling. Adding them to the column moves
    // them under the content, so they are deleted with it at the next render.
    column->addWidget(
        accountSectionHeader(QStringLiteral("Mixables"),
                             QStringLiteral("Distinct photos of you, remixable by people you follow"), this));
    column->addWidget(buildMixablesGrid(content));
    column->addWidget(accountSectionHeader(QStringLiteral("About me"), QString(), this));
    column->addWidget(buildAboutMe(content));
    column->addWidget(accountSectionHeader(QStringLiteral("Public stuff"), QString(), this));
    column->addWidget(buildPublicStuff(content));
    column->addWidget(accountSectionHeader(QStringLiteral("Favorites"), QString(), this));
    column->addWidget(buildFavorites(content));
    column->addSpacing(24);
    column->addWidget(buildAccountActions(content));
    column->addSpacing(16);
    column->addWidget(buildLegal(content));
    // Takes up spare height at the end, so the sections keep their natural heights on a tall
    // window.
    column->addStretch(1);
}

QWidget* AccountPage::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // An empty 44 on the left balances the 44 wide settings button on the right, which keeps the
    // title centred in the row.
    row->addSpacing(44);
    auto* title = accountLabel(QStringLiteral("Account"), QStringLiteral("accountTitle"), header);
    title->setAlignment(Qt::AlignCenter);
    styleAccountLabel(title, this, accountTexts(this).titleLarge.withWeight(QFont::Bold),
                      accountColors(this).onSurface);
    row->addWidget(title, 1);
    auto* settings = new AccountTapArea([this] { showSettingsSheet(); }, header);
    settings->setObjectName(QStringLiteral("accountSettingsButton"));
    // The button shows only an icon, so assistive technology needs this name.
    settings->setAccessibleName(kitTexts(this).settings());
    settings->setFixedSize(44, 44);
    settings->setAttribute(Qt::WA_StyledBackground);
    QColor faint = accountColors(this).onSurface;
    // The scheme's text colour at 8% opacity gives a faint tint that suits light and dark themes.
    // HexArgb below is needed to carry that alpha into the style sheet.
    faint.setAlphaF(0.08f);
    settings->setStyleSheet(QStringLiteral("#accountSettingsButton { background: %1; border-radius: 22px; }")
                                .arg(faint.name(QColor::HexArgb)));
    auto* gear = new AccountIcon(AccountIcon::Kind::settings, 24, accountColors(this).onSurface, settings);
    // Centres the icon: (44 - 24) / 2 = 10. The radius of 22, half the size, makes the background
    // a circle.
    gear->move(10, 10);
    row->addWidget(settings);
    return header;
}

// Lays the tiles out in a row that scrolls sideways without showing a bar. Three mixables make
// four tiles with the leading plus tile, 4 × 80 + 3 × 12 = 356 wide.
QWidget* AccountPage::buildMixablesGrid(QWidget* parent) {
    auto* strip = new QScrollArea(parent);
    strip->setObjectName(QStringLiteral("mixablesGrid"));
    strip->setFixedHeight(kMixableStripHeight);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->viewport()->setAutoFillBackground(false);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    strip->setFocusPolicy(Qt::NoFocus);
    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kMixableTileGap);
    auto* add = new MixableTile(std::nullopt, true, tiles);
    add->setObjectName(QStringLiteral("mixableAddTile"));
    row->addWidget(add);
    for (const CommunityPost& post : m_account->state().mixables) {
        auto* tile = new MixableTile(post.image, false, tiles);
        tile->setObjectName(QStringLiteral("mixableTile"));
        row->addWidget(tile);
    }
    // Keeps a short row of tiles at the left instead of spreading it over the strip.
    row->addStretch(1);
    strip->setWidget(tiles);
    // Lets the row grow to the strip's width, which gives the stretch above something to fill. A
    // longer row keeps its minimum width and scrolls.
    strip->setWidgetResizable(true);
    return strip;
}

QWidget* AccountPage::buildAboutMe(QWidget* parent) {
    // Name and bio come from the auth state, not from the account state. An edited profile
    // therefore appears when the auth cubit publishes the changed user.
    const std::optional<AppUser>& user = m_auth->state().user;
    if (!user) {
        auto* signIn =
            accountLabel(QStringLiteral("Please sign in"), QStringLiteral("aboutMePleaseSignIn"), parent);
        signIn->setAlignment(Qt::AlignCenter);
        styleAccountLabel(signIn, this, accountTexts(this).bodyLarge, accountColors(this).onSurface);
        return signIn;
    }
    QFrame* card = accountCard(QStringLiteral("aboutMeCard"), parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Only a missing name is replaced; an empty one is shown as it is.
    auto* name = accountLabel(user->displayName.value_or(QStringLiteral("No Name")),
                              QStringLiteral("aboutMeName"), card);
    name->setWordWrap(true);
    styleAccountLabel(name, this, accountTexts(this).titleMedium.withWeight(QFont::Bold),
                      accountColors(this).onSurface);
    texts->addWidget(name);
    // Three cases: no bio leaves the line empty, a blank one shows the invitation to write
    // something, and any other is shown untrimmed.
    QString bio;
    if (user->bio) {
        bio = user->bio->trimmed().isEmpty() ? QStringLiteral("Tell us about yourself...") : *user->bio;
    }
    auto* bioLine = new ElidedLabel(bio, kBioLines, card);
    bioLine->setObjectName(QStringLiteral("aboutMeBio"));
    styleAccountLabel(bioLine, this, accountTexts(this).bodyMedium, accountGrey(this));
    texts->addWidget(bioLine);
    // The texts take the spare width, so the edit button stays at the card's right edge.
    row->addLayout(texts, 1);
    auto* edit = new AccountTapArea([this] { showEditProfileSheet(); }, card);
    edit->setObjectName(QStringLiteral("aboutMeEditButton"));
    edit->setAccessibleName(AppLocalizations::of(this).editProfileTitle());
    edit->setFixedSize(40, 40);
    auto* pencil = new AccountIcon(AccountIcon::Kind::pencil, 20, accountColors(this).onSurface, edit);
    // Centres the icon: (40 - 20) / 2 = 10.
    pencil->move(10, 10);
    row->addWidget(edit, 0, Qt::AlignTop);
    return card;
}

// `extra` carries the feed's title and its filters. Without a router above the page, a tap does
// nothing.
void AccountPage::openProfileFeed(const QVariantMap& extra) {
    ZunoRouter* router = ZunoRouter::of(this);
    // The feed page comes with the community screens; until its route exists the rows only count.
    if (router && router->hasRoute(MainRouteName::profileFeed)) {
        router->pushNamed(MainRouteName::profileFeed, {}, {}, extra);
    }
}

QWidget* AccountPage::buildPublicStuff(QWidget* parent) {
    const AccountState& state = m_account->state();
    // Copied into the row actions below, so a tap does not read the auth state again. A change of
    // user redraws the page and with it the rows. It is empty when nobody is signed in.
    const QString userId = m_auth->state().user ? m_auth->state().user->id : QString();
    QFrame* card = accountCard(QStringLiteral("publicStuffList"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(accountListItem(
        AccountIcon::Kind::picture, QStringLiteral("My posts"), state.postsCount,
        [this, userId] {
            openProfileFeed(
                {{QStringLiteral("title"), QStringLiteral("My posts")}, {QStringLiteral("userId"), userId}});
        },
        QStringLiteral("myPostsRow"), this));
    column->addWidget(accountDivider(card));
    column->addWidget(accountListItem(
        AccountIcon::Kind::book, QStringLiteral("My recipes"), state.recipesCount,
        [this, userId] {
            openProfileFeed({{QStringLiteral("title"), QStringLiteral("My recipes")},
                             {QStringLiteral("userId"), userId},
                             {QStringLiteral("mode"), QStringLiteral("mix")}});
        },
        QStringLiteral("myRecipesRow"), this));
    column->addWidget(accountDivider(card));
    // An empty action makes the row inert: it shows its count and chevron but does not react to a
    // click.
    column->addWidget(accountListItem(AccountIcon::Kind::people, QStringLiteral("Posts I'm tagged in"),
                                      state.taggedPostsCount, {}, QStringLiteral("taggedPostsRow"), this));
    column->addWidget(accountDivider(card));
    column->addWidget(accountListItem(AccountIcon::Kind::collection, QStringLiteral("Posts from my recipes"),
                                      state.postsFromRecipesCount, {}, QStringLiteral("postsFromRecipesRow"),
                                      this));
    return card;
}

QWidget* AccountPage::buildFavorites(QWidget* parent) {
    const AccountState& state = m_account->state();
    QFrame* card = accountCard(QStringLiteral("favoritesList"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(accountListItem(
        AccountIcon::Kind::heart, QStringLiteral("Posts I like"), state.likedPostsCount,
        [this] {
            openProfileFeed({{QStringLiteral("title"), QStringLiteral("Posts I like")},
                             {QStringLiteral("onlyLiked"), true}});
        },
        QStringLiteral("likedPostsRow"), this));
    column->addWidget(accountDivider(card));
    column->addWidget(accountListItem(AccountIcon::Kind::bookmark, QStringLiteral("Bookmarked recipes"),
                                      state.bookmarkedRecipesCount, {},
                                      QStringLiteral("bookmarkedRecipesRow"), this));
    return card;
}

QWidget* AccountPage::buildAccountActions(QWidget* parent) {
    const AuthState& auth = m_auth->state();
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // Set by accountSectionCard through its reference parameter and valid from then on.
    QVBoxLayout* content = nullptr;
    QFrame* card = accountSectionCard(QStringLiteral("Account Actions"), QStringLiteral("accountActions"),
                                      parent, content);
    // Signed out, the card keeps its title but has no buttons, so neither dialog can be opened
    // from here.
    if (!auth.user) {
        auto* none = accountLabel(l10n.noUserDataAvailable(), QStringLiteral("noUserDataAvailable"), card);
        none->setAlignment(Qt::AlignCenter);
        styleAccountLabel(none, this, accountTexts(this).bodyLarge, accountColors(this).onSurface);
        content->addWidget(none);
        return card;
    }
    // Either auth operation puts both buttons into the loading state, so a deletion cannot be
    // started during a sign-out or the reverse.
    const bool loading = auth.status == ZunoStatus::loading;
    content->addWidget(accountActionButton(
        l10n.logout(), AccountIcon::Kind::logout, kLogoutRed, loading,
        [this] { detach(showLogoutConfirmationDialog()); }, QStringLiteral("logoutButton"), card));
    content->addWidget(accountActionButton(
        l10n.deleteAccount(), AccountIcon::Kind::deleteForever, kDeleteDarkRed, loading,
        [this] { detach(showDeleteAccountConfirmationDialog()); }, QStringLiteral("deleteAccountButton"),
        card));
    return card;
}

QWidget* AccountPage::buildLegal(QWidget* parent) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QVBoxLayout* content = nullptr;
    QFrame* card = accountSectionCard(l10n.legal(), QStringLiteral("legalSection"), parent, content);
    // Builds one legal row. The lambda captures `this` and the card by value and is used only
    // during this call.
    const auto legalRow = [this, card](AccountIcon::Kind icon, const QString& title, const QString& errorText,
                                       const QString& name) {
        // The error text is copied into the action, as the row outlives the string passed in here.
        auto* row = new AccountTapArea([this, errorText] { detach(handleLegalTap(errorText)); }, card);
        row->setObjectName(name);
        row->setMinimumHeight(44);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(new AccountIcon(icon, 22, accountColors(this).onSurface, row));
        auto* label = accountLabel(title, name + QStringLiteral("Title"), row);
        styleAccountLabel(label, this, accountTexts(this).bodyLarge, accountColors(this).onSurface);
        layout->addWidget(label, 1);
        layout->addWidget(new AccountIcon(AccountIcon::Kind::chevron, 18, accountGrey(this), row));
        return row;
    };
    content->addWidget(legalRow(AccountIcon::Kind::privacy, l10n.privacyPolicy(),
                                QStringLiteral("Could not open Privacy Policy"),
                                QStringLiteral("privacyPolicyRow")));
    content->addWidget(legalRow(AccountIcon::Kind::gavel, l10n.termsOfService(),
                                QStringLiteral("Could not open Terms of Service"),
                                QStringLiteral("termsOfServiceRow")));
    return card;
}

// Takes the text by value, since it is needed only after the wait.
QCoro::Task<> AccountPage::handleLegalTap(QString errorText) {
    QPointer<AccountPage> self(this);
    const bool opened = co_await UrlUtils::openPrivacyPolicy();
    // If the page has gone in the meantime, the failure is not reported.
    if (!opened && self) {
        GlobalMessageService::show(MessageType::error, errorText);
    }
}

void AccountPage::showSettingsSheet() {
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("settingsSheetHost");
    ZunoBottomSheet::show(this, new SettingsSheet(m_language), options);
}

void AccountPage::showEditProfileSheet() {
    const std::optional<AppUser>& user = m_auth->state().user;
    // The edit button exists only in the signed-in card, but the user is checked again here, since
    // the sheet cannot be built without one.
    if (!user) {
        return;
    }
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("editProfileSheetHost");
    // Lets the sheet grow to the full height available.
    options.maxHeightFraction = 1.0;
    ZunoBottomSheet::show(this, new EditProfileSheet(*user, this), options);
}

// Asks first and signs out only on the explicit answer. Everything that needs the page is done
// before the wait.
QCoro::Task<> AccountPage::showLogoutConfirmationDialog() {
    QPointer<AccountPage> self(this);
    // The coroutine holds its own share of the cubit, so a confirmed sign-out still goes through
    // if the page is closed while the dialog is up.
    std::shared_ptr<AuthCubit> auth = m_auth;
    // A reference, used only for building the dialog and not touched after the wait.
    const AppLocalizations& l10n = AppLocalizations::of(this);
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("logoutDialog");
    options.iconGlyph = QStringLiteral("?");
    options.iconRole = QStringLiteral("question");
    options.title = l10n.logout();
    // The first text of each action is the answer the dialog returns, so "logout" must match the
    // comparison below.
    options.actions = {{QStringLiteral("cancel"), l10n.cancel()},
                       {QStringLiteral("logout"), l10n.logout(), kLogoutRed}};
    auto* dialog = new ZunoAlertDialog(options);
    dialog->addText(l10n.logoutConfirmation());
    const QString answer = co_await Dialogs::show(this, dialog);
    // Cancelling, or closing the dialog in any other way, yields a different answer and changes
    // nothing.
    if (answer == QLatin1String("logout")) {
        co_await auth->signOut();
    }
}

QCoro::Task<> AccountPage::showDeleteAccountConfirmationDialog() {
    QPointer<AccountPage> self(this);
    const QString answer = co_await Dialogs::show(this, new DeleteAccountDialog(this));
    // The page is checked before the answer is used, because performAccountDeletion reads its
    // members.
    if (self && answer == QLatin1String(DeleteAccountDialog::kConfirmAction)) {
        performAccountDeletion();
    }
}

void AccountPage::performAccountDeletion() {
    // Page and cubit are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, whereas the lambda object with its captures would be gone after this
    // statement, while the coroutine is still waiting.
    detach([](QPointer<AccountPage> page, std::shared_ptr<AuthCubit> auth) -> QCoro::Task<> {
        if (!page) {
            co_return;
        }
        // The progress dialog receives the auth cubit directly. Its answer is not used, as nothing
        // follows here.
        co_await Dialogs::show(page, new AccountDeletionProgressDialog(auth, page));
    }(this, m_auth));
}
