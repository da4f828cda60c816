/*
 * Lays out the page of an empty chat as one column: greeting, shortcut chips, prompts, an optional
 * how-to link and a preview of AI actions. A chip does not act on the click itself: press starts
 * its bump ticker, and the last frame of the bump runs the action, which calls the home or the
 * attachment cubit. Texts that depend on the language are read late, the chips' labels through a
 * LocalizationWatch and the shortcuts heading in applyTheme, since the widgets can be built before
 * they join a window.
 */
#include "features/home/widgets/empty_ask_chat_state.h"

#include "features/home/widgets/empty_state_fonts.h"
#include "features/home/widgets/empty_state_tile.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/ai_actions_preview_list.h"
#include "features/home/widgets/prompts_section.h"

#include "core/errors/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localization_watch.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/desktop/url_launcher.h"
#include "shared/utils/frame_ticker.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/on_screen_watch.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/apple_intelligence_glow.h"
#include "shared/widgets/drag_scroller.h"
#include "shared/widgets/emoji_picture.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStaticText>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

using namespace std::chrono_literals;

constexpr int kAskStateTop = 60;
constexpr int kShortcutStripHeight = 50;
constexpr std::chrono::milliseconds kShortcutBump{150};
constexpr std::chrono::milliseconds kShortcutGlowPeriod{3000};
// The spots go once round in 3 s; ten steps a second move them smoothly enough.
constexpr std::chrono::milliseconds kShortcutGlowFrame{100};
constexpr double kShortcutRadius = 26;

// One shortcut: a pill with its glyph and label that shrinks to 95 % and back over 300 ms when tapped
// and acts once it is back; the battle chip carries soft light spots circling once every 3 s while it
// is on screen.
class ShortcutChip : public ZunoWidget {
public:
    // The label comes as a pointer to its getter rather than as text, so readLabel can ask for it
    // again in another language.
    ShortcutChip(const QString& objectName, ZunoGlyph glyph, QString (AppLocalizations::*label)() const,
                 std::function<void()> onTap, bool glowing, Clock& clock, QWidget* parent)
        : ZunoWidget(parent),
          m_glyph(glyph),
          m_label(label),
          m_onTap(std::move(onTap)),
          m_bump(clock,
                 [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) { onBump(elapsed); }),
          m_glow(
              clock, [this](std::chrono::milliseconds, std::chrono::milliseconds) { update(); },
              kShortcutGlowFrame),
          m_glowing(glowing) {
        setObjectName(objectName);
        setFixedHeight(kShortcutStripHeight);
        // Whole labels: the strip scrolls rather than squeezing its chips.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Assistive technology gets press as its action, so it goes through the same bump and the
        // same guard as a click.
        AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
        // Only the glow follows visibility. The bump is not stopped here, because its last frame
        // is what runs the action.
        if (m_glowing) {
            new OnScreenWatch(this, [this](bool onScreen) {
                if (onScreen) {
                    m_glow.start();
                } else {
                    m_glow.stop();
                }
            });
        }
        // The strip is built before it joins the window, so the label is read once the chip is inside
        // the window's texts, and again whenever their language changes.
        new LocalizationWatch(this, [this] { readLabel(); });
        // Gives m_font its value before the first sizeHint or paint. A virtual call from a
        // constructor reaches this class's own version.
        applyTheme();
    }

    void readLabel() {
        m_text = (AppLocalizations::of(this).*m_label)();
        setAccessibleName(m_text);
        // Forces paintEvent to cut and lay out the label anew; a new text in a chip of the same
        // width would otherwise leave the old one on show.
        m_elidedWidth = -1;
        updateGeometry();
        update();
    }

    double scale() const { return m_scale; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(m_font);
        // Adds up the parts that paintEvent lays out, so a chip of this width shows its label
        // whole. With text 100 wide the hint is 166; the pill is then 164 and its text box 164 -
        // 46 - 16 = 102.
        return {16 + 24 + 8 + metrics.horizontalAdvance(m_text) + 18, kShortcutStripHeight};
    }

protected:
    void applyTheme() override {
        m_font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium);
        m_font.setWeight(QFont::DemiBold);
        m_elidedWidth = -1;
        updateGeometry();
        update();
    }

    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales about the chip's centre rather than its top left corner: at 0.95 a chip 160 wide
        // spans 4 to 156.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        painter.translate(-width() / 2.0, -height() / 2.0);
        const QRectF pill = QRectF(rect()).adjusted(1, 4, -1, -4);
        // Capped at half the height for fully round ends: the 50-high chip leaves a pill of 42, so
        // the radius is 21, not 26.
        const double radius = std::min(kShortcutRadius, pill.height() / 2);
        painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
        painter.setBrush(theme.cardColor);
        painter.drawRoundedRect(pill, radius, radius);
        if (m_glowing) {
            paintGlowSpots(painter, pill, radius, theme.colorScheme.primary);
        }
        const QColor foreground = theme.colorScheme.onSurface;
        ZunoGlyphs::paint(painter, m_glyph, QRectF(pill.left() + 14, pill.center().y() - 11, 22, 22),
                          foreground);
        painter.setFont(m_font);
        painter.setPen(foreground);
        const QRectF textBox(pill.left() + 14 + 24 + 8, pill.top(), pill.width() - (14 + 24 + 8) - 16,
                             pill.height());
        // The glow repaints the chip several times a second; the label is cut to fit and laid out only
        // when its width or text changes.
        const int textWidth = int(textBox.width());
        if (textWidth != m_elidedWidth) {
            m_elidedWidth = textWidth;
            m_shownText.setTextFormat(Qt::PlainText);
            m_shownText.setText(QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, textWidth));
            // Lays the text out with m_font, on which the size used for centring below depends. A
            // text 18 high then starts at 25 - 9 = 16.
            m_shownText.prepare(QTransform(), m_font);
        }
        painter.drawStaticText(
            QPointF(textBox.left(), textBox.center().y() - m_shownText.size().height() / 2), m_shownText);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            press();
        }
    }

private:
    void press() {
        // A press during the bump is dropped, so two quick taps run the action once, about 300 ms
        // after the first.
        if (!m_bump.isRunning()) {
            m_bump.start();
        }
    }

    // Forward to 95 % over 150 ms, back over 150 ms, then the action and the heavy impact.
    void onBump(std::chrono::milliseconds elapsed) {
        static const QEasingCurve easeInOut(QEasingCurve::InOutQuad);
        const double total = double(2 * kShortcutBump.count());
        // Clamped because a frame may come after the end: at 340 ms t is 1, half is 0 and the
        // scale is back at 1.
        const double t = std::min(1.0, double(elapsed.count()) / total);
        // Folds the time into a way there and a way back: at 75 ms t is 0.25 and half is 0.5, for
        // a scale of 0.975; at 150 ms half is 1 and the scale 0.95; at 225 ms it is 0.975 again.
        const double half = t < 0.5 ? t * 2 : (1 - t) * 2;
        m_scale = 1.0 - 0.05 * easeInOut.valueForProgress(half);
        update();
        if (t >= 1) {
            m_scale = 1;
            // Stopped before the action runs, so that no further frame can call it a second time
            // and a new press is accepted again.
            m_bump.stop();
            m_onTap();
            HapticUtils::heavyFeedback();
        }
    }

    void paintGlowSpots(QPainter& painter, const QRectF& pill, double radius, const QColor& light) {
        // The position follows the elapsed time, not a count of frames, so a skipped frame does
        // not slow the circling. At 3750 ms the remainder is 750 and the phase 0.25, which puts
        // the first spot straight below the centre.
        const double phase = double(m_glow.elapsed().count() % kShortcutGlowPeriod.count()) /
                             double(kShortcutGlowPeriod.count());
        QPainterPath outline;
        outline.addRoundedRect(pill, radius, radius);
        // The clip, pen and render hint set here must not reach the glyph and label drawn
        // afterwards; restore undoes them.
        painter.save();
        // A spot's radius is 0.9 of the pill's height, so without the clip its light would spill
        // over the outline.
        painter.setClipPath(outline);
        painter.setPen(Qt::NoPen);
        // The gradient fades each spot to nothing at its rim, so smoothing its edge adds nothing; without it
        // a spot is one span a line, few enough that the raster engine fills it here rather than waking its
        // worker threads every frame.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int spot = 0; spot < 3; ++spot) {
            const double angle = 2 * M_PI * (phase + spot / 3.0);
            const QPointF centre(pill.center().x() + std::cos(angle) * pill.width() * 0.4,
                                 pill.center().y() + std::sin(angle) * pill.height() * 0.35);
            // The same radius as the ellipse below, so the light reaches zero exactly at the edge
            // that is drawn.
            QRadialGradient gradient(centre, pill.height() * 0.9);
            gradient.setColorAt(0, withOpacity(light, 0.28));
            gradient.setColorAt(1, withOpacity(light, 0));
            painter.setBrush(gradient);
            painter.drawEllipse(centre, pill.height() * 0.9, pill.height() * 0.9);
        }
        painter.restore();
    }

    ZunoGlyph m_glyph;
    QString (AppLocalizations::*m_label)() const;
    std::function<void()> m_onTap;
    FrameTicker m_bump;
    FrameTicker m_glow;
    bool m_glowing;
    double m_scale = 1;
    QString m_text;
    QFont m_font;
    QStaticText m_shownText;
    // The text width m_shownText was cut for; -1 marks it as outdated after a change of text or
    // font.
    int m_elidedWidth = -1;
};

// The how-to link: glass with its text and a play glyph.
class HowToButton : public EmptyStateTile {
public:
    HowToButton(std::function<void()> onTap, QWidget* parent) : EmptyStateTile(std::move(onTap), parent) {
        setObjectName(QStringLiteral("howToUseButton"));
        // The name doubles as the visible caption: sizeHint and paintEvent both read it back, so
        // changing it changes what is drawn.
        setAccessibleName(QStringLiteral("How to use an app?"));
        setFixedHeight(48);
        setMaximumWidth(300);
    }

    QSize sizeHint() const override {
        return {std::min(300, QFontMetrics(font()).horizontalAdvance(accessibleName()) + 20 + 8 + 20 + 32),
                48};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
        paintGlass(painter, this, face, face.height() / 2);
        QFont caption = ZunoContextExtension::font(this, theme.textTheme.bodyMedium);
        caption.setWeight(QFont::DemiBold);
        painter.setFont(caption);
        painter.setPen(theme.colorScheme.onSurface);
        // Keeps 44 free on the right for a gap of 8, 20 for the play glyph and a padding of 16: at
        // a width of 300 the face is 298 and the text gets 238.
        const QRectF textBox = face.adjusted(16, 0, -16 - 20 - 8, 0);
        painter.drawText(
            textBox, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(caption).elidedText(accessibleName(), Qt::ElideRight, int(textBox.width())));
        // The glyph follows the caption's real end instead of the right edge. A caption 150 wide
        // ends at 17 + 150 = 167 and puts the tip at 191; an elided one counts as ending where its
        // box does.
        const double textEnd =
            textBox.left() +
            std::min(textBox.width(), double(QFontMetrics(caption).horizontalAdvance(accessibleName())));
        QPainterPath play;
        const QPointF tip(textEnd + 8 + 16, face.center().y());
        play.moveTo(tip.x() - 12, tip.y() - 7);
        play.lineTo(tip);
        play.lineTo(tip.x() - 12, tip.y() + 7);
        play.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colorScheme.onSurface);
        painter.drawPath(play);
    }
};

}  // namespace

EmptyAskChatState::EmptyAskChatState(std::shared_ptr<HomeCubit> home,
                                     std::shared_ptr<FileAttachmentCubit> attachments, QWidget* parent,
                                     Clock& clock, UrlLauncher* launcher)
    : ZunoWidget(parent), m_home(std::move(home)), m_attachments(std::move(attachments)) {
    setObjectName(QStringLiteral("emptyAskChatState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, kAskStateTop, 16, 0);
    column->setSpacing(0);

    auto* greeting = new QHBoxLayout;
    greeting->setSpacing(10);
    greeting->addWidget(
        new EmojiPicture(ConfigKeys::kGreetingEmojiUrl, QStringLiteral("\U0001F60D"), 40, this));
    m_hello = new QLabel(QStringLiteral("Hi again!"), this);
    m_hello->setTextFormat(Qt::PlainText);
    m_hello->setObjectName(QStringLiteral("greetingHeader"));
    greeting->addWidget(m_hello, 1);
    column->addLayout(greeting);
    column->addSpacing(10);
    m_intro = new QLabel(
        QStringLiteral("I am your personal intelligent assistant Quillox. How can I assist you today?"),
        this);
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setObjectName(QStringLiteral("greetingMessage"));
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);
    column->addSpacing(6);
    m_hint = new QLabel(
        QStringLiteral("If you need a more professional or customized assistant, you can click \"+\" "
                       "to create a custom assistant."),
        this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setObjectName(QStringLiteral("greetingHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addSpacing(28);

    // Left empty here; applyTheme fills in the text, which depends on the language.
    m_shortcutsHeading = new QLabel(this);
    m_shortcutsHeading->setTextFormat(Qt::PlainText);
    m_shortcutsHeading->setObjectName(QStringLiteral("shortcutsHeading"));
    column->addWidget(m_shortcutsHeading);
    column->addSpacing(10);
    column->addWidget(buildShortcuts(clock));
    // Takes m_home, because the home parameter was moved into it and is now null.
    column->addWidget(new PromptsSection(m_home, clock, launcher, this));
    column->addSpacing(28);

    // Without a usable video address there is no row, and its spacing is skipped with it so that
    // no double gap remains.
    if (QWidget* howTo = buildHowTo(launcher)) {
        column->addWidget(howTo);
        column->addSpacing(28);
    }
    column->addWidget(new AIActionsPreviewList(this));
    column->addSpacing(150);
    column->addStretch();
    applyTheme();
}

QWidget* EmptyAskChatState::buildShortcuts(Clock& clock) {
    auto* strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("shortcutsSection"));
    strip->setFrameShape(QFrame::NoFrame);
    // Lets the row fill a wide strip, while its fixed-size chips give it a minimum width; once
    // that exceeds the strip, it scrolls.
    strip->setWidgetResizable(true);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(kShortcutStripHeight);
    strip->viewport()->setAutoFillBackground(false);
    strip->setFocusPolicy(Qt::NoFocus);
    new DragScroller(strip);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::shared_ptr<HomeCubit> home = m_home;
    const std::shared_ptr<FileAttachmentCubit> attachments = m_attachments;
    struct Shortcut {
        const char* objectName;
        ZunoGlyph glyph;
        QString (AppLocalizations::*label)() const;
        std::function<void()> onTap;
    };
    // The order here is the order on screen. What the two pickers return goes to detach, so the
    // tap itself does not wait for a choice.
    const QList<Shortcut> shortcuts{
        {"startBattleShortcut", ZunoGlyph::swords, &AppLocalizations::shortcutStartAIBattle,
         [home] { home->toggleBattleMode(); }},
        {"editImageShortcut", ZunoGlyph::image, &AppLocalizations::shortcutEditImage,
         [attachments] { detach(attachments->pickImages()); }},
        {"analyzeDocShortcut", ZunoGlyph::document, &AppLocalizations::shortcutAnalyzeDoc,
         [attachments] { detach(attachments->pickFiles()); }},
        {"customizeModelShortcut", ZunoGlyph::tune, &AppLocalizations::shortcutCustomizeModel,
         [home] { home->toggleParametersPortal(); }},
        {"searchInWebShortcut", ZunoGlyph::globe, &AppLocalizations::shortcutSearchInWeb,
         [home] { home->toggleWebSearch(); }},
    };
    for (const Shortcut& shortcut : shortcuts) {
        // The glow is chosen by glyph: a second shortcut with the swords would glow as well.
        auto* chip = new ShortcutChip(QLatin1String(shortcut.objectName), shortcut.glyph, shortcut.label,
                                      shortcut.onTap, shortcut.glyph == ZunoGlyph::swords, clock, row);
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addStretch();
    strip->setWidget(row);
    // Must follow setWidget, which switches the row's background fill on; set any earlier, this
    // would be undone and the row would cover what is behind it.
    row->setAutoFillBackground(false);
    return strip;
}

QWidget* EmptyAskChatState::buildHowTo(UrlLauncher* launcher) {
    const QUrl address(AppConfig::current().value(ConfigKeys::kHowToVideoUrl));
    // Only web addresses get a link: a relative or a file address yields null, and the page goes
    // without this section.
    if (!address.isValid() || (address.scheme() != u"https" && address.scheme() != u"http")) {
        return nullptr;
    }
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_howToHeading = new QLabel(QStringLiteral("How to Use?"), row);
    m_howToHeading->setTextFormat(Qt::PlainText);
    m_howToHeading->setObjectName(QStringLiteral("howToHeading"));
    layout->addWidget(m_howToHeading);
    UrlLauncher& opener = launcher != nullptr ? *launcher : UrlLauncher::platformDefault();
    // The address is copied into the action but the launcher is held by reference, so one passed
    // in must outlive the button.
    auto* button = new HowToButton([&opener, address] { opener.launch(address); }, nullptr);
    m_howTo = button;
    // The corner radius of 24 is half the button's fixed height of 48, which matches its round
    // ends.
    layout->addWidget(
        new AppleIntelligenceGlow(button, 11, 0.6, AppleIntelligenceGlow::CornerRadii::all(24), row));
    layout->addStretch();
    return row;
}

void EmptyAskChatState::applyTheme() {
    // A call that comes too early changes nothing: the constructor may run before there is a
    // localization scope around the page, and the heading's text needs one. The styling is then
    // left to a later call.
    if (m_shortcutsHeading == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    m_hello->setFont(EmptyStateFonts::heading(this, 34));
    setLabelTextColor(m_hello, theme.colorScheme.onSurface);
    QFont intro = ZunoContextExtension::font(this, theme.textTheme.bodyLarge);
    intro.setBold(true);
    m_intro->setFont(intro);
    setLabelTextColor(m_intro, theme.colorScheme.primary);
    m_hint->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    setLabelTextColor(m_hint, withOpacity(theme.colorScheme.onSurface, 0.7));
    m_shortcutsHeading->setText(AppLocalizations::of(this).shortcuts());
    // m_howToHeading is created only when buildHowTo makes its row, hence the null check.
    for (QLabel* heading : {m_shortcutsHeading, m_howToHeading}) {
        if (heading != nullptr) {
            heading->setFont(EmptyStateFonts::heading(this));
            setLabelTextColor(heading, theme.colorScheme.onSurface);
        }
    }
}
