/*
 * Welcomes the user, offers the Google sign-in and leads on to onboarding or home. Two paths can
 * lead home: the check started by the constructor, for a user already signed in, and onAuthState,
 * for one who signs in later; m_navigated keeps them from both doing it. render turns the cubit's
 * state into the button, the spinner and the error card, and runs on each state change and after
 * theming. Widgets are built once by the build methods; fonts, colours and translated texts are
 * put in by applyTheme. Delayed steps go through the clock.
 */
#include "features/auth/page/splash_screen.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/auth/auth_service.h"
#include "core/services/onboarding_service.h"
#include "features/auth/auth_error_messages.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/widgets/social_login_button.h"
#include "features/auth/widgets/star_field_background.h"
#include "l10n/app_localizations.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/url_utils.h"
#include "shared/widgets/confetti_widget.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/zuno_router.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The agreement's text, whose links Tab reaches one by one after the box and Return opens; Tab into it
// goes straight to its first link.
class LegalLinksLabel : public QLabel {
public:
    explicit LegalLinksLabel(QWidget* parent) : QLabel(parent) {
        // Both flags are needed: one for clicks, the other for Tab and Return. Qt also lets a
        // label with the keyboard flag take the focus.
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        // The base class runs first so that the label has taken the focus before the step to its
        // first link. Focus gained by a click or by Shift+Tab does not make that step.
        QLabel::focusInEvent(event);
        if (event->reason() == Qt::TabFocusReason) {
            focusNextPrevChild(true);
        }
    }
};

constexpr char kHomePath[] = "/home";
constexpr char kOnboardingPath[] = "/onboarding";
// Used for both sides of the square picture and as the least height of a line, so lines with and
// without a picture are at least equally tall.
constexpr int kWelcomeEmojiHeight = 70;
constexpr int kWelcomeLargestText = 80;
constexpr int kWelcomeSmallestText = 20;
constexpr int kWelcomeEmojiGap = 6;
// These are the href values in the agreement's text. The label hands them back when a link is
// activated; they are keys to compare, not addresses to open.
constexpr char kTermsLink[] = "terms";
constexpr char kPrivacyLink[] = "privacy";

// The Google mark of the sign-in button, drawn here: a ring in the four brand colours with its bar.
void paintGoogleMark(QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = box.width() * 0.2;
    // A pen paints half its width on either side of the path, so the ring is drawn half a stroke
    // inside the box. A 20 px box gives a stroke of 4 and a ring 16 px across, whose outer edge
    // touches the box.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    struct Arc {
        QColor color;
        int startDegrees;
        int spanDegrees;
    };
    // Qt counts degrees counter-clockwise from three o'clock.
    const Arc arcs[] = {{QColor(0xEA, 0x43, 0x35), 40, 110},
                        {QColor(0xFB, 0xBC, 0x05), 150, 70},
                        {QColor(0x34, 0xA8, 0x53), 220, 100},
                        {QColor(0x42, 0x85, 0xF4), 320, 40}};
    // The arcs join end to end: 40 + 110 = 150, 150 + 70 = 220, 220 + 100 = 320 and 320 + 40 =
    // 360. The stretch from 0 to 40 degrees stays open, just above the bar. drawArc wants
    // sixteenths of a degree, so 40 is passed as 640; flat caps keep one colour from running into
    // the next.
    for (const Arc& arc : arcs) {
        painter.setPen(QPen(arc.color, stroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(ring, arc.startDegrees * 16, arc.spanDegrees * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x42, 0x85, 0xF4));
    // Runs from the centre to the right edge, as thick as the ring and level with the end of the
    // blue arc. In a 20 px box it starts at (10, 8) and measures 10 by 4.
    painter.drawRect(QRectF(box.center().x(), box.center().y() - stroke / 2, box.width() / 2, stroke));
}

// The retry button's refresh mark: an open ring with an arrow head.
QPixmap refreshIcon(const QColor& color) {
    // 36 pixels at a ratio of 2 make an 18 by 18 drawing area, the icon size applyTheme gives the
    // button. The ratio is set before the painter opens so that the coordinates below count in
    // those 18 units.
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(3, 3, 12, 12);
    // Starts at 60 degrees and runs 290 to end at 350, leaving a gap of 70 degrees at the right;
    // the arrow head sits at the upper end of the gap.
    painter.drawArc(ring, 60 * 16, 290 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(QPolygonF({QPointF(11.5, 0.5), QPointF(16, 4), QPointF(10.5, 6.5)}));
    return pixmap;
}

// One line of the welcome text: bold words that shrink from 80 to at least 20 to fit on one line, and
// an emoji picture before or after them when its address is configured and it loads.
class SplashWelcomeLine : public ZunoWidget {
public:
    SplashWelcomeLine(const QString& text, const QString& emojiUrl, bool emojiFirst, const QString& name,
                      QWidget* parent)
        : ZunoWidget(parent) {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kWelcomeEmojiGap);
        // Equal stretches before and after keep the words and the picture together in the middle
        // of the line.
        row->addStretch(1);
        m_text = new QLabel(text, this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setObjectName(name + QStringLiteral("Text"));
        // Without an address m_emoji stays null, and the rest of the class tests for that.
        if (!emojiUrl.isEmpty()) {
            ZunoImage::Options options;
            options.imageUrl = emojiUrl;
            options.radius = 0;
            options.borderWidth = 0;
            m_emoji = new ZunoImage(options, this);
            m_emoji->setObjectName(name + QStringLiteral("Emoji"));
            m_emoji->setFixedSize(kWelcomeEmojiHeight, kWelcomeEmojiHeight);
            // Offline or refused, the line keeps its words alone.
            QObject::connect(m_emoji, &ZunoImage::stateChanged, this, [this](ZunoImage::State state) {
                if (state == ZunoImage::State::failed) {
                    m_emoji->hide();
                    // Hiding the picture frees 76 px, so the words are fitted again and may grow.
                    fitText();
                }
            });
        }
        if (m_emoji && emojiFirst) {
            row->addWidget(m_emoji);
        }
        row->addWidget(m_text);
        if (m_emoji && !emojiFirst) {
            row->addWidget(m_emoji);
        }
        row->addStretch(1);
        setMinimumHeight(kWelcomeEmojiHeight);
    }

    void fitText() {
        const int room =
            width() - (m_emoji && !m_emoji->isHidden() ? kWelcomeEmojiHeight + kWelcomeEmojiGap : 0) - 2;
        QFont font = m_text->font();
        // Set before measuring, because bold words are wider than regular ones at the same size.
        font.setWeight(QFont::Bold);
        int size = kWelcomeLargestText;
        for (; size > kWelcomeSmallestText; --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(m_text->text()) <= room) {
                break;
            }
        }
        font.setPixelSize(size);
        m_text->setFont(font);
    }

protected:
    void applyTheme() override {
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, ZunoContextExtension::colorScheme(this).onSurface);
        m_text->setPalette(palette);
        // Brings the theme's font family; its size is replaced at once by fitText, which starts
        // from the label's font and so must come second.
        m_text->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).displayLarge));
        fitText();
    }

    void resizeEvent(QResizeEvent* event) override {
        ZunoWidget::resizeEvent(event);
        fitText();
    }

private:
    QLabel* m_text = nullptr;
    ZunoImage* m_emoji = nullptr;
};

// Caps the content's width while the holder around it can be placed as a whole. Adding the content
// to the layout makes the holder its parent.
QWidget* splashColumnOfWidth(QWidget* content, int maxWidth, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(maxWidth);
    row->addWidget(content, 1);
    return holder;
}

}  // namespace

SplashScreen::SplashScreen(std::shared_ptr<AuthCubit> auth, Clock& clock, QWidget* parent)
    : ZunoWidget(parent), m_auth(std::move(auth)), m_clock(clock) {
    setObjectName(QStringLiteral("splashScreen"));
    ServiceLocator& locator = serviceLocator();
    // Read before the foreground is built, because buildAuthButtons decides by this text whether
    // to add the note. Without a registered service the reason is not asked for.
    if (locator.isRegistered<AuthService>()) {
        m_signInUnavailableReason = locator.get<AuthService>()->signInUnavailableReason();
    }

    auto* stage = new QWidget;
    auto* layers = new QGridLayout(stage);
    layers->setContentsMargins(0, 0, 0, 0);
    m_background = new StarFieldBackground(stage, m_clock);
    // Both layers share one grid cell and so fill the same area. The foreground joins the stage
    // after the star field and therefore lies above it.
    layers->addWidget(m_background, 0, 0);
    layers->addWidget(buildForeground(), 0, 0);

    // The confetti widget takes the whole stage as its content. Its callback goes through
    // setShowConfetti, so the flag and the widget change together.
    m_confetti = new SuccessConfettiWidget(
        stage, false, [this] { setShowConfetti(false); }, this, m_clock);
    m_confetti->setObjectName(QStringLiteral("splashConfetti"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_confetti);

    logDependencyInjectionStatus();
    connect(m_auth.get(), &CubitBase::stateChanged, this, &SplashScreen::onAuthState);
    // The signal tells of changes only, so the state the cubit already has is shown by hand.
    // render touches the button and the error card, so it has to follow buildForeground.
    render(m_auth->state());
    // A QCoro task runs at once up to its first real wait, so part of it can run inside this
    // constructor. That is why it comes last, when the widgets and the connection exist.
    detach(checkOnboardingAndInitialize());
}

SplashScreen::~SplashScreen() = default;

QWidget* SplashScreen::buildForeground() {
    auto* foreground = new QWidget;
    foreground->setObjectName(QStringLiteral("splashForeground"));
    auto* column = new QVBoxLayout(foreground);
    // Chosen once, while the screen is being built; a later resize does not change the margin.
    const int margin = LayoutHelper::isDisplayMobile(this) ? 24 : 40;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    // Together with the stretch at the end, this keeps the content in the vertical middle of the
    // screen.
    column->addStretch(1);
    column->addWidget(splashColumnOfWidth(buildWelcomeText(), kWelcomeWidth, foreground), 0,
                      Qt::AlignHCenter);
    column->addSpacing(112);
    m_subtitle = new QLabel(QStringLiteral("Sign in to continue your journey"), foreground);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setObjectName(QStringLiteral("splashSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    column->addSpacing(8);
    auto* controls = new QWidget(foreground);
    auto* controlsColumn = new QVBoxLayout(controls);
    controlsColumn->setContentsMargins(0, 0, 0, 0);
    controlsColumn->setSpacing(0);
    controlsColumn->addWidget(buildAuthButtons());
    controlsColumn->addWidget(buildErrorMessage());
    // A fixed width keeps the button, the agreement and the error card aligned. It is also the
    // reason reserveWrappedLabelHeights is needed.
    controls->setFixedWidth(kAuthControlsWidth);
    column->addWidget(controls, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return foreground;
}

// The second line has its picture before the words, the other two after them. The lines are
// independent: each fits its own text size, and one whose picture fails does not affect the
// others.
QWidget* SplashScreen::buildWelcomeText() {
    const AppConfig& config = AppConfig::current();
    auto* welcome = new QWidget;
    welcome->setObjectName(QStringLiteral("splashWelcome"));
    auto* lines = new QVBoxLayout(welcome);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(new SplashWelcomeLine(QStringLiteral("made for students "),
                                           config.value(ConfigKeys::kWelcomeWritingHandEmojiUrl), false,
                                           QStringLiteral("welcomeLine1"), welcome));
    lines->addWidget(new SplashWelcomeLine(QStringLiteral("artists"),
                                           config.value(ConfigKeys::kWelcomeArtistEmojiUrl), true,
                                           QStringLiteral("welcomeLine2"), welcome));
    lines->addWidget(new SplashWelcomeLine(QStringLiteral("and deep thinkers"),
                                           config.value(ConfigKeys::kWelcomeCrystalBallEmojiUrl), false,
                                           QStringLiteral("welcomeLine3"), welcome));
    return welcome;
}

QWidget* SplashScreen::buildAuthButtons() {
    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SocialLoginButton::Options google;
    google.label = QStringLiteral("Continue with Google");
    google.icon = &paintGoogleMark;
    google.onPressed = [this] { pressGoogle(); };
    google.backgroundColor = Qt::transparent;
    m_google = new SocialLoginButton(google, controls);
    m_google->setObjectName(QStringLiteral("googleSignInButton"));
    column->addWidget(m_google);
    // When sign-in is possible no note is made and m_unavailableNote stays null, so code that
    // styles or measures it has to test it first.
    if (!m_signInUnavailableReason.isEmpty()) {
        column->addSpacing(8);
        m_unavailableNote = new QLabel(m_signInUnavailableReason, controls);
        m_unavailableNote->setTextFormat(Qt::PlainText);
        m_unavailableNote->setObjectName(QStringLiteral("signInUnavailableNote"));
        m_unavailableNote->setWordWrap(true);
        m_unavailableNote->setAlignment(Qt::AlignCenter);
        m_unavailableNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_unavailableNote);
    }
    column->addSpacing(16);
    column->addWidget(buildTermsAgreement());
    return controls;
}

QWidget* SplashScreen::buildTermsAgreement() {
    auto* agreement = new QWidget;
    auto* row = new QHBoxLayout(agreement);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_terms = new QCheckBox(agreement);
    m_terms->setObjectName(QStringLiteral("termsCheckbox"));
    // The flag mirrors the box for pressGoogle. The sign-in button stays enabled while the box is
    // empty, so that a press can explain what is missing.
    connect(m_terms, &QCheckBox::toggled, this, [this](bool checked) { m_termsAccepted = checked; });
    row->addWidget(m_terms, 0, Qt::AlignTop);
    // Left without text here: applyTheme writes it, since it needs the translations and the link
    // colour.
    m_termsText = new LegalLinksLabel(agreement);
    m_termsText->setObjectName(QStringLiteral("termsText"));
    m_termsText->setWordWrap(true);
    m_termsText->setTextFormat(Qt::RichText);
    m_termsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_termsText, &QLabel::linkActivated, this, [this](const QString& link) {
        detach(openLegalLink(link == QLatin1String(kTermsLink)
                                 ? QStringLiteral("Could not open Terms of Use")
                                 : QStringLiteral("Could not open Privacy Policy")));
    });
    row->addWidget(m_termsText, 1);
    return agreement;
}

QWidget* SplashScreen::buildErrorMessage() {
    // The holder carries the gap of 24 above the card. render hides the holder through the card's
    // parentWidget, so the gap goes with the card; moving the card into another parent would make
    // render hide that one instead.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 24, 0, 0);
    m_errorBlock = new QFrame(holder);
    m_errorBlock->setObjectName(QStringLiteral("signInErrorBlock"));
    auto* card = new QVBoxLayout(m_errorBlock);
    card->setContentsMargins(16, 16, 16, 8);
    card->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    ZunoSVGIcon::Options icon;
    icon.glyph = ZunoGlyph::error;
    icon.size = 20;
    auto* errorIcon = new ZunoSVGIcon(icon, m_errorBlock);
    errorIcon->setObjectName(QStringLiteral("signInErrorIcon"));
    titleRow->addWidget(errorIcon);
    m_errorTitle = new QLabel(m_errorBlock);
    m_errorTitle->setTextFormat(Qt::PlainText);
    m_errorTitle->setObjectName(QStringLiteral("signInErrorTitle"));
    m_errorTitle->setWordWrap(true);
    titleRow->addWidget(m_errorTitle, 1);
    card->addLayout(titleRow);
    m_errorMessage = new QLabel(m_errorBlock);
    m_errorMessage->setTextFormat(Qt::PlainText);
    m_errorMessage->setObjectName(QStringLiteral("signInErrorMessage"));
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(m_errorMessage);
    m_retry = new QPushButton(QStringLiteral("Try Again"), m_errorBlock);
    m_retry->setObjectName(QStringLiteral("signInRetryButton"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFlat(true);
    connect(m_retry, &QPushButton::clicked, this, &SplashScreen::handleRetry);
    card->addWidget(m_retry, 0, Qt::AlignLeft);
    column->addWidget(m_errorBlock);
    holder->setObjectName(QStringLiteral("signInErrorArea"));
    return holder;
}

void SplashScreen::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, colors.surface);
    page.setColor(QPalette::WindowText, colors.onSurface);
    setPalette(page);
    m_background->setPalette(page);

    m_subtitle->setFont(ZunoContextExtension::font(this, texts.bodyLarge));

    // The button keeps the screen's white-on-dark look in the dark theme and follows the text colour in
    // the light one, so its label always reads against the page.
    QColor border = colors.onSurface;
    // 170 of 255 is about two thirds opaque, which makes the border softer than the label.
    border.setAlpha(170);
    m_google->setColors(Qt::transparent, colors.onSurface, border);
    if (m_unavailableNote) {
        m_unavailableNote->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    }

    const QString linkColor = colors.onSurface.name();
    // The arguments are filled in by one call, so a percent sign in a translation is not taken for
    // a placeholder, and %6 sets the colour of both links. The translated words are escaped
    // because the label reads rich text. The colour is written into the links since Qt would
    // otherwise paint them in the palette's link colour.
    m_termsText->setText(
        QStringLiteral("%1 <a href=\"%2\" style=\"color:%6; text-decoration:underline\">%3</a> %4 "
                       "<a href=\"%5\" style=\"color:%6; text-decoration:underline\">%7</a>")
            .arg(l10n.iAgreeToThe().toHtmlEscaped(), QLatin1String(kTermsLink),
                 l10n.termsOfUseEula().toHtmlEscaped(), l10n.and_().toHtmlEscaped(),
                 QLatin1String(kPrivacyLink), linkColor, l10n.privacyPolicy().toHtmlEscaped()));
    m_termsText->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    // The style draws the box's edge a shade darker than the window colour, which on the dark screen
    // would leave it black on black.
    QPalette box = m_terms->palette();
    box.setColor(QPalette::Window, colors.onSurface);
    box.setColor(QPalette::Base, colors.surface);
    box.setColor(QPalette::Text, colors.onSurface);
    m_terms->setPalette(box);
    // The box has no text of its own, so the whole sentence beside it becomes its name for screen
    // readers.
    m_terms->setAccessibleName(
        QStringList{l10n.iAgreeToThe(), l10n.termsOfUseEula(), l10n.and_(), l10n.privacyPolicy()}.join(u' '));

    // The style names the card by its id, so the background and the round corners do not spread to
    // the labels and the button inside.
    m_errorBlock->setStyleSheet(QStringLiteral("#signInErrorBlock { background: %1; border-radius: 12px; }")
                                    .arg(colors.errorContainer.name()));
    QPalette errorPalette = m_errorBlock->palette();
    errorPalette.setColor(QPalette::WindowText, colors.onErrorContainer);
    m_errorTitle->setPalette(errorPalette);
    m_errorMessage->setPalette(errorPalette);
    m_errorTitle->setFont(ZunoContextExtension::font(this, texts.titleSmall.withWeight(QFont::Bold)));
    m_errorMessage->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    if (auto* icon = m_errorBlock->findChild<ZunoSVGIcon*>(QStringLiteral("signInErrorIcon"))) {
        icon->setColor(colors.onErrorContainer);
    }
    // The colour is drawn into the pixmap, so the mark is made anew with each theming.
    m_retry->setIcon(QIcon(refreshIcon(colors.onErrorContainer)));
    m_retry->setIconSize(QSize(18, 18));
    m_retry->setFont(ZunoContextExtension::font(this, texts.labelLarge.withWeight(QFont::DemiBold)));
    m_retry->setStyleSheet(QStringLiteral("#signInRetryButton { color: %1; border: none; padding: 6px 8px; }"
                                          "#signInRetryButton:hover { text-decoration: underline; }")
                               .arg(colors.onErrorContainer.name()));
    // New fonts and texts change the heights the labels need; render queues the call that measures
    // them again.
    render(m_auth->state());
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The height of wrapped text depends on its width, so each new width needs a new measurement.
    reserveWrappedLabelHeights();
}

void SplashScreen::reserveWrappedLabelHeights() {
    // The column of fixed width does not pass the height its wrapped texts need up through the layers,
    // so each one asks for its full height at the width it has.
    for (QLabel* label : {m_unavailableNote, m_termsText, m_errorTitle, m_errorMessage, m_subtitle}) {
        // A label that does not exist or has no width yet gives -1 and keeps the minimum it had; a
        // later resize or render measures it again.
        const int needed = label && label->width() > 0 ? label->heightForWidth(label->width()) : -1;
        if (needed > 0) {
            label->setMinimumHeight(needed);
        }
    }
}

void SplashScreen::logDependencyInjectionStatus() {
    // This only writes to the log, so a standard exception ends the report and not the building of
    // the screen.
    try {
        const ServiceLocator& locator = serviceLocator();
        const auto status = [](bool registered) {
            return registered ? QStringLiteral("✅ Registered") : QStringLiteral("❌ Not Registered");
        };
        logDebug(QStringLiteral("🔍 [SplashScreen] Checking dependency injection status..."));
        logDebug(QStringLiteral("📋 [SplashScreen] OnboardingService: ") +
                 status(locator.isRegistered<OnboardingService>()));
        logDebug(QStringLiteral("📋 [SplashScreen] AuthService: ") +
                 status(locator.isRegistered<AuthService>()));
        logDebug(QStringLiteral("🌍 [SplashScreen] Environment status:"));
        logDebug(QStringLiteral("   - This is not a web build"));
        logDebug(QStringLiteral("   - This is not a debug build"));
        // A desktop program has no base address with query parameters.
        logDebug(QStringLiteral("🔗 [SplashScreen] URL parameters: {}"));
    } catch (const std::exception& error) {
        logError(QStringLiteral("💥 [SplashScreen] Critical error during dependency status check: ") +
                 QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> SplashScreen::checkOnboardingAndInitialize() {
    // The screen can be destroyed while the service is asked. self is tested after the wait, in
    // the normal path and in the catch block alike, before a member is used.
    QPointer<SplashScreen> self(this);
    try {
        logDebug(QStringLiteral("[SplashScreen] Checking onboarding status..."));
        // With no registered service a new one is made for this question; the local pointer keeps
        // it alive across the wait.
        std::shared_ptr<OnboardingService> onboarding = serviceLocator().isRegistered<OnboardingService>()
                                                            ? serviceLocator().get<OnboardingService>()
                                                            : std::make_shared<OnboardingService>();
        const bool seen = co_await onboarding->hasSeenOnboarding();
        if (!self) {
            co_return;
        }
        logDebug(QStringLiteral("[SplashScreen] Has seen onboarding: ") +
                 (seen ? QStringLiteral("true") : QStringLiteral("false")));
        if (!seen) {
            logDebug(QStringLiteral("[SplashScreen] Navigating to onboarding screen"));
            if (ZunoRouter* router = ZunoRouter::of(this)) {
                router->go(QString::fromLatin1(kOnboardingPath));
            }
            co_return;
        }
        logDebug(QStringLiteral("[SplashScreen] User has seen onboarding, checking auth status..."));
        // Covers a user who was signed in before the screen began to listen, for whom no state
        // change may come. If onAuthState has already planned the way home, m_navigated is true
        // and this branch is passed over.
        if (m_auth->isAuthenticated() && !m_navigated) {
            logDebug(
                QStringLiteral("[SplashScreen] User already authenticated during init, navigating to home"));
            // Set when the move is planned, not when it happens, so a state published during the
            // delay does not plan a second one.
            m_navigated = true;
            goHomeAfter(kSignedInAtStartDelay, false);
            co_return;
        }
        logDebug(QStringLiteral("[SplashScreen] Starting confetti animation"));
    } catch (const std::exception& error) {
        // A failed check does not stop the screen: the code runs on to the confetti, as for a user
        // who has seen onboarding and is not signed in.
        if (!self) {
            co_return;
        }
        logDebug(QStringLiteral("[SplashScreen] Error during onboarding check: ") +
                 QString::fromUtf8(error.what()));
    }
    // Reached when no navigation was started above. The confetti begins after a delay, and the
    // handle is kept in the screen.
    m_confettiStart = m_clock.schedule(kConfettiDelay, [this] { setShowConfetti(true); });
}

void SplashScreen::onAuthState() {
    // Decides by the user alone, not by the status. If a sign-in publishes the user twice, once
    // from the service's event and once from the operation, the first call plans the move home and
    // the second only renders, because both flags are already set.
    const AuthState& state = m_auth->state();
    if (!state.user) {
        // A sign-out brings the user back to this screen, which may have seen the leaving user still
        // signed in: the next sign-in navigates again, and no earlier navigation is still due.
        m_navigation.reset();
        m_navigating = false;
        m_navigated = false;
    } else if (!m_navigating && !m_navigated) {
        setShowConfetti(true);
        m_navigating = true;
        m_navigated = true;
        logDebug(QStringLiteral("[SplashScreen] User authenticated, navigating to home in 500ms"));
        goHomeAfter(kSignedInDelay, true);
    }
    render(state);
}

void SplashScreen::goHomeAfter(std::chrono::milliseconds delay, bool fromListener) {
    // The call goes with the screen: a screen gone before it is due navigates nowhere.
    m_navigation = m_clock.schedule(delay, [this, fromListener] {
        // fromListener affects this log line and nothing else. The router is looked up when the
        // call is due, not when it is planned, so a screen without a router by then just logs that
        // it stays.
        if (fromListener) {
            logDebug(QStringLiteral("[SplashScreen] Executing navigation to /home"));
        }
        if (ZunoRouter* router = ZunoRouter::of(this)) {
            router->go(QString::fromLatin1(kHomePath));
        } else {
            logDebug(QStringLiteral("[SplashScreen] Widget not mounted, skipping navigation"));
        }
    });
}

// The one place that changes the flag and the playing widget, so that the two stay in step.
void SplashScreen::setShowConfetti(bool show) {
    m_showConfetti = show;
    m_confetti->setPlay(show);
}

void SplashScreen::render(const AuthState& state) {
    const bool loading = state.status == ZunoStatus::loading;
    // A reason for sign-in being unavailable keeps the button disabled in each state, while the
    // spinner follows loading alone.
    m_google->setEnabledAndLoading(!loading && m_signInUnavailableReason.isEmpty(), loading);
    logDebug(QStringLiteral("[SplashScreen] Showing standard authentication UI"));

    // An error needs a message to show, and a cancelled sign-in is left out because the user chose
    // it. An error without a code counts as unknown and is shown.
    const bool showError =
        state.errorMessage.has_value() && AuthErrorMessages::shouldDisplayErrorFromCode(state.errorCode);
    m_errorBlock->parentWidget()->setVisible(showError);
    // Once laid out with their new texts, the wrapped labels ask for their full height.
    QMetaObject::invokeMethod(this, &SplashScreen::reserveWrappedLabelHeights, Qt::QueuedConnection);
    // The texts are left as they are while the card is hidden; they are replaced the next time it
    // shows.
    if (!showError) {
        return;
    }
    // A code selects the prepared texts, and the state's own message is not shown: "Google sign-in
    // failed: timeout" with the code "unknown" reads "Sign In Error" and the general advice.
    // Without a code the message itself is the explanation.
    if (state.errorCode) {
        m_errorTitle->setText(AuthErrorMessages::getErrorTitleFromCode(state.errorCode));
        m_errorMessage->setText(AuthErrorMessages::getDetailedMessageFromCode(state.errorCode));
        m_retry->setVisible(AuthErrorMessages::canRetryFromCode(state.errorCode));
    } else {
        m_errorTitle->setText(QStringLiteral("Sign In Error"));
        m_errorMessage->setText(state.errorMessage.value_or(QString()));
        m_retry->setVisible(true);
    }
}

void SplashScreen::pressGoogle() {
    // The agreement is checked at the press, before the cubit is called, so without it the state
    // does not change and no loading shows.
    if (m_termsAccepted) {
        detach(m_auth->signInWithGoogle());
        return;
    }
    GlobalMessageService::show(MessageType::error, AppLocalizations::of(this).mustAcceptTerms());
}

// The text is taken by value because the coroutine uses it after the wait, when a caller's
// temporary would be gone. If the screen has been closed by then, a failure is not reported.
QCoro::Task<> SplashScreen::openLegalLink(QString errorText) {
    QPointer<SplashScreen> self(this);
    const bool opened = co_await UrlUtils::openPrivacyPolicy();
    if (!opened && self) {
        GlobalMessageService::show(MessageType::error, errorText);
    }
}

void SplashScreen::handleRetry() {
    detach(m_auth->checkAuthStatus());
}
