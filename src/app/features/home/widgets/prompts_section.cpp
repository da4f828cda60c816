/*
 * Shows the first prompts of the cubit's state as a row of fixed-size cards that scrolls sideways,
 * under a heading with a button for the full list. A state change runs render, which switches
 * between spinner and content and rebuilds the row only when the shown ids differ from those last
 * built. A tap on a card starts a coroutine that goes to the home route, waits on the clock and
 * pushes the editor with the prompt's text. The section and its cards hold the same clock by
 * reference, so it must outlive them.
 */
#include "features/home/widgets/prompts_section.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/empty_state_tile.h"
#include "features/home/widgets/prompts_dialog.h"

#include "core/errors/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/time/clock.h"
#include "shared/widgets/drag_scroller.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

constexpr int kPromptCardGap = 12;
// The pause between going to the home route and pushing the editor on top of it.
constexpr std::chrono::milliseconds kCardOpensEditorAfter = 100ms;
// The theme has no accent colour, so the badge takes the blue such badges usually have.
const QColor kVerifiedBlue = QColor::fromRgba(0xFF2196F3);

// One prompt of the strip: its title on a line over its text on up to four. A tap goes to the chat screen
// and, a moment later, opens the system-message editor with the prompt.
class PromptCard : public EmptyStateTile {
public:
    // The base class receives the tap action before m_prompt and m_clock are initialised. That
    // works because the lambda captures only the pointer and reads the members when a tap comes.
    // The action can't await, so detach lets the coroutine run on by itself.
    PromptCard(PromptModel prompt, Clock& clock, QWidget* parent)
        : EmptyStateTile([this] { detach(openEditor()); }, parent),
          m_prompt(std::move(prompt)),
          m_clock(clock) {
        setObjectName(QStringLiteral("promptCard"));
        setAccessibleName(m_prompt.act);
        // The card is exactly as high as the strip, so the row has nothing to scroll vertically.
        setFixedSize(PromptsSection::kCardWidth, PromptsSection::kStripHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(6);
        m_act = new ElidedLabel(m_prompt.act, 1, this);
        m_act->setObjectName(QStringLiteral("promptCardAct"));
        // The labels lie over the tile and would otherwise take the mouse events that the tile
        // needs to notice a tap.
        m_act->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_act);
        m_text = new ElidedLabel(m_prompt.prompt, 4, this);
        m_text->setObjectName(QStringLiteral("promptCardText"));
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_text);
        // Keeps both texts at the top when the prompt fills fewer than four lines.
        column->addStretch();
        applyTheme();
    }

protected:
    void applyTheme() override {
        // m_text is created after m_act, so once it is set both labels exist and can be styled.
        if (m_text == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QFont actFont = ZunoContextExtension::font(this, theme.textTheme.bodyLarge);
        actFont.setWeight(QFont::DemiBold);
        m_act->setFont(actFont);
        setLabelTextColor(m_act, theme.colorScheme.primary);
        QFont textFont = ZunoContextExtension::font(this, theme.textTheme.bodySmall);
        textFont.setWeight(QFont::Light);
        m_text->setFont(textFont);
        setLabelTextColor(m_text, withOpacity(theme.colorScheme.onSurface, 0.75));
        update();
    }

    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(theme.colorScheme.outlineVariant, 0.6), 1));
        painter.setBrush(withOpacity(theme.colorScheme.surface, 0.6));
        // The half-pixel inset centres the 1-pixel pen on pixel centres and keeps the whole
        // outline inside the widget. On a 200 by 120 card the path runs from 0.5 to 199.5 across
        // and from 0.5 to 119.5 down.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    // Leaves the current screen and then opens the editor, so the card may be gone before the
    // second step. The router is therefore found first, while the card can still be used for the
    // lookup, and is held through a guarded pointer.
    QCoro::Task<> openEditor() {
        QPointer<ZunoRouter> router = ZunoRouter::of(this);
        if (!router) {
            co_return;
        }
        router->goNamed(MainRouteName::home);
        QPointer self(this);
        co_await m_clock.sleep(kCardOpensEditorAfter);
        // Either object may be destroyed during the wait. Without this check the next call would
        // read m_prompt from a dead card or use a dead router.
        if (!self || !router) {
            co_return;
        }
        router->pushNamed(MainRouteName::systemMessageEditor, {},
                          {{QStringLiteral("text"), m_prompt.prompt}});
    }

    PromptModel m_prompt;
    Clock& m_clock;
    ElidedLabel* m_act = nullptr;
    ElidedLabel* m_text = nullptr;
};

}  // namespace

PromptsSection::PromptsSection(std::shared_ptr<HomeCubit> home, Clock& clock, UrlLauncher* launcher,
                               QWidget* parent)
    : ZunoWidget(parent), m_home(std::move(home)), m_clock(clock), m_launcher(launcher) {
    setObjectName(QStringLiteral("promptsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loading = new ZunoLoading(std::nullopt, this);
    m_loading->setFixedHeight(kStripHeight);
    column->addWidget(m_loading);

    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 16, 0, 0);
    content->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_title = new QLabel(m_content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("promptsSectionTitle"));
    header->addWidget(m_title);
    ZunoSVGIcon::Options badge;
    badge.size = 16;
    badge.glyph = ZunoGlyph::verified;
    m_badge = new ZunoSVGIcon(badge, m_content);
    m_badge->setObjectName(QStringLiteral("promptsVerifiedBadge"));
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addStretch();
    ZunoButton::Options viewAll;
    viewAll.height = 28;
    viewAll.style = ZunoButtonStyle::outlined;
    // A button callback can't await the dialog, so the coroutine is detached. It receives its own
    // share of the cubit, which keeps the cubit alive while the dialog is open.
    viewAll.onPressed = [this] { detach(showPromptsDialog(this, m_home, m_clock, m_launcher)); };
    m_viewAll = new ZunoButton(viewAll, m_content);
    m_viewAll->setObjectName(QStringLiteral("viewAllPromptsButton"));
    header->addWidget(m_viewAll, 0, Qt::AlignVCenter);
    content->addLayout(header);

    m_strip = new QScrollArea(m_content);
    m_strip->setObjectName(QStringLiteral("promptsStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the width of the viewport when there are few cards. Ten cards with
    // their nine gaps need 10 * 200 + 9 * 12 = 2108 pixels, and a narrower viewport scrolls.
    m_strip->setWidgetResizable(true);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFixedHeight(kStripHeight);
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setFocusPolicy(Qt::NoFocus);
    // With both scroll bars hidden, dragging gives the mouse a way to move the strip.
    new DragScroller(m_strip);
    content->addWidget(m_strip);
    column->addWidget(m_content);

    CubitBase* holder = m_home.get();
    // Using the section as the context object ends the connection when the section is destroyed,
    // so the lambda never runs on a dead one. The direct call after it is needed because the
    // signal reports only later changes.
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_home->state()); });
    render(m_home->state());
    applyTheme();
}

void PromptsSection::render(const HomeState& state) {
    m_loading->setVisible(state.isPromptsLoading);
    m_content->setVisible(!state.isPromptsLoading && !state.prompts.isEmpty());
    QList<qint64> ids;
    for (const PromptModel& prompt : state.prompts.mid(0, kShownPrompts)) {
        ids.append(prompt.id);
    }
    // A change elsewhere in the state, or to the eleventh prompt, leaves the ids equal, so the
    // cards and the scroll position stay. Before the first row both lists are empty, so an empty
    // catalogue builds no row.
    if (ids == m_shownIds) {
        return;
    }
    m_shownIds = ids;
    // It has no parent yet, because setWidget takes ownership of it at the end.
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kPromptCardGap);
    // Drops the pointers to the old cards before their row is scheduled for deletion, so cards()
    // doesn't hand out dead widgets.
    m_cards.clear();
    for (const PromptModel& prompt : state.prompts.mid(0, kShownPrompts)) {
        auto* card = new PromptCard(prompt, m_clock, row);
        layout->addWidget(card);
        m_cards.append(card);
    }
    layout->addStretch();
    // The old row may hold the card whose tap is being handled; it goes once the event is done.
    if (QWidget* previous = m_strip->takeWidget()) {
        previous->hide();
        // takeWidget passes ownership to the caller, so the old row and its cards would leak
        // without this.
        previous->deleteLater();
    }
    m_strip->setWidget(row);
}

void PromptsSection::applyTheme() {
    // Heading and button take their texts from the localization scope around the widget. Until one
    // is found they stay as they are, and a later call fills them in.
    if (m_viewAll == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.headlineSmall);
    // Size and weight are set after the theme's font has been fetched, so they override its values
    // and keep the rest.
    titleFont.setPixelSize(40);
    titleFont.setWeight(QFont::ExtraBold);
    m_title->setFont(titleFont);
    m_title->setText(texts.prompts());
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    // The member is declared as a plain widget, but the constructor stores a ZunoSVGIcon in it,
    // which makes the static cast valid.
    static_cast<ZunoSVGIcon*>(m_badge)->setColor(kVerifiedBlue);
    m_viewAll->setText(texts.viewAllPrompts());
}
