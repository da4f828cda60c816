/*
 * Shows the introduction's pages side by side in a viewport above a footer, and leaves for the
 * splash route once the service has completed the onboarding. The constructor builds pages and
 * footer before it starts the typing and the first layout, since both reach into those widgets.
 * The back and next buttons only set a new target for m_position; the values it reports run
 * layOutPages, which moves the pages, derives m_page from the position and has renderFooter
 * follow. Sizes take two routes: the screen's own resize rescales the pictures, while the
 * viewport's resize places the pages and fits the feature texts.
 */
#include "features/onboarding/page/onboarding_screen.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "features/onboarding/page/onboarding_logo_tile.h"
#include "features/onboarding/page/sketch_illustration_section.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_fonts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kSplash[] = "/splash";
// The room between the screen's edges and what the pages and the footer show; the pages themselves
// slide across the whole width.
constexpr int kEdge = 24;

// The side margins must stay the kEdge that fitFeatureTexts takes off the viewport twice, or it
// would measure the texts at a width they do not get.
QVBoxLayout* pageColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kEdge, 0, kEdge, 0);
    return column;
}

QLabel* text(const QString& content, double size, int weight, QWidget* parent,
             const QColor& color = Qt::black) {
    auto* label = new QLabel(content, parent);
    // Plain text keeps the label from reading the content as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font(QString::fromLatin1(ZunoFonts::kLexend));
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    // Wrapping also makes the label's height depend on its width, which fitFeatureTexts measures
    // through heightForWidth.
    label->setWordWrap(true);
    return label;
}

/// A picture of the onboarding's own, shown `logical` pixels high (or wide, for `byWidth`) and drawn
/// from its larger source for sharpness.
QLabel* picture(const QString& name, int logical, bool byWidth, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QPixmap pixmap(QStringLiteral(":/assets/png/") + name);
    if (!pixmap.isNull()) {
        // The ratio of source pixels to wanted pixels makes Qt show the picture at the wanted
        // size: a source 150 pixels high with `logical` 50 gets ratio 3. A picture that fails to
        // load leaves the label empty.
        pixmap.setDevicePixelRatio(double(byWidth ? pixmap.width() : pixmap.height()) / logical);
        label->setPixmap(pixmap);
    }
    label->setAlignment(Qt::AlignCenter);
    return label;
}

/// The stats card of the last page: four figures side by side.
QWidget* statsCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("onboardingStatsCard"));
    // Selecting by object name keeps the border and the white background off the labels inside the
    // card, which are QFrames too.
    card->setStyleSheet(
        QStringLiteral("#onboardingStatsCard { background: white; border: 2px solid black;"
                       " border-radius: 16px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    const QList<std::pair<QString, QString>> figures{
        {QStringLiteral("8.4T"), QStringLiteral("Monthly Tokens")},
        {QStringLiteral("10K+"), QStringLiteral("Global Users")},
        {QStringLiteral("60+"), QStringLiteral("Active Providers")},
        {QStringLiteral("400+"), QStringLiteral("Models")}};
    for (int i = 0; i < figures.size(); ++i) {
        auto* column = new QVBoxLayout;
        const QColor valueColor = i == figures.size() - 1 ? QColor::fromRgba(0xFFFF6B35) : QColor(Qt::black);
        column->addWidget(text(figures[i].first, 22, 800, card, valueColor));
        column->addWidget(text(figures[i].second, 11, 400, card));
        // Equal stretch shares the card's width evenly among the figures.
        row->addLayout(column, 1);
    }
    return card;
}

}  // namespace

// The motion members take only their callbacks here; the widgets those callbacks touch are built
// in the body, so the typewriter starts after them.
OnboardingScreen::OnboardingScreen(Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_clock(clock),
      m_background(QStringLiteral(":/assets/png/onboarding_bg.png")),
      m_header(QStringLiteral(":/assets/png/bg_header.png")),
      m_typewriter(
          clock, [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) { typeUpTo(elapsed); },
          kTypewriterStep),
      m_position(clock, kPageChange, [this](double) { layOutPages(); }),
      m_headerOpacity(clock, kHeaderFade, [this](double) { update(); }) {
    setObjectName(QStringLiteral("onboardingScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kEdge, 0, kEdge);
    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("onboardingPages"));
    m_viewport->installEventFilter(this);
    // The order is the page index: fitFeatureTexts expects the features page at 1. The length must
    // equal kPageCount, by which the footer makes its dots and recognises the last page.
    m_pages = {buildWelcomePage(), buildFeaturesPage(), buildStartPage()};
    for (QWidget* page : m_pages) {
        // Qt hides a widget when its parent changes, so a page appears only once layOutPages makes
        // it visible.
        page->setParent(m_viewport);
    }
    column->addWidget(m_viewport, 1);
    column->addWidget(buildFooter());

    m_typewriter.start();
    layOutPages();
    // Needed besides layOutPages, which renders the footer only when the nearest page differs from
    // m_page; both are 0 here.
    renderFooter();
}

// The logo tile's tilt and settling are not counted.
bool OnboardingScreen::isAnimating() const {
    return m_typewriter.isRunning() || m_position.isRunning() || m_headerOpacity.isRunning() ||
           m_sketch->isPlaying();
}

// buildWelcomePage reserves the height of these six lines, so a line added here needs the factor
// there raised as well.
QString OnboardingScreen::headlineText() {
    return QStringList{QStringLiteral("Welcome to  DRUX 👋"), QStringLiteral("Pick your fave AI,"),
                       QStringLiteral("type a prompt, and"), QStringLiteral(" BOOOOOOOOM "),
                       QStringLiteral("get instant"),        QStringLiteral(" epic responses")}
        .join(u'\n');
}

// m_typed counts UTF-16 units, not characters; typeUpTo keeps it from ending inside a surrogate
// pair.
QString OnboardingScreen::typedHeadline() const {
    return headlineText().left(m_typed);
}

QWidget* OnboardingScreen::buildWelcomePage() {
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addStretch(2);
    auto* header = picture(QStringLiteral("header_onboarding.png"), 50, false, page);
    header->setObjectName(QStringLiteral("onboardingHeaderPicture"));
    column->addWidget(header);
    column->addWidget(new OnboardingLogoTile(m_clock, page), 0, Qt::AlignHCenter);
    column->addStretch(2);
    m_headline = text(QString(), 26, 700, page);
    m_headline->setObjectName(QStringLiteral("onboardingHeadline"));
    // Aligned to the top, so typed lines stay put and new ones fill the reserved space below them.
    m_headline->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The whole text's space is kept from the start, so the typing does not move the page.
    m_headline->setMinimumHeight(m_headline->fontMetrics().lineSpacing() * 6 + 8);
    column->addWidget(m_headline);
    column->addStretch(2);
    column->addWidget(text(QStringLiteral("Trusted By"), 14, 600, page));
    auto* trusted = picture(QStringLiteral("trusted.png"), 300, true, page);
    trusted->setObjectName(QStringLiteral("onboardingTrustedPicture"));
    column->addWidget(trusted);
    column->addWidget(text(QStringLiteral("Join 5,000+ Members "), 14, 400, page));
    column->addStretch(1);
    return page;
}

QWidget* OnboardingScreen::buildFeaturesPage() {
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    m_sketch =
        new SketchIllustrationSection(m_clock, QString::fromLatin1(SketchIllustrationSection::kAsset), page);
    column->addWidget(m_sketch, 2);
    m_featuresHeading =
        text(QStringLiteral("AI makes your imagination the only limit"), kFeaturesHeadingSize, 700, page);
    m_featuresHeading->setObjectName(QStringLiteral("onboardingFeaturesHeading"));
    column->addWidget(m_featuresHeading);
    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #bdbdbd;"));
    column->addWidget(divider);
    m_featuresDivider = divider;
    m_featuresText =
        text(QStringLiteral("A ton of features, right at your fingertips. Switch between models, browse "
                            "and save prompts, and search the internet instantly—all from your phone."),
             kFeaturesTextSize, 400, page);
    m_featuresText->setObjectName(QStringLiteral("onboardingFeaturesText"));
    column->addWidget(m_featuresText);
    column->addStretch(1);
    return page;
}

// The heading and the text take the largest sizes, down to their least, at which both fit whole below the
// drawing's least height and no word is wider than the page.
void OnboardingScreen::fitFeatureTexts() {
    const QSize size = m_viewport->size();
    // The width left inside the margins of pageColumn. It is zero or less while the viewport is at
    // most 48 pixels wide, where no size could be measured.
    const int width = size.width() - 2 * kEdge;
    if (width <= 0) {
        return;
    }
    // Counted three times below, for the gaps between the drawing, the heading, the divider and
    // the text. The quarter is of the whole screen's height, as in resizeEvent, which gives the
    // drawing that minimum; the two must change together.
    const int spacing = m_pages.at(1)->layout()->spacing();
    // Below the drawing at its least height, a quarter of the screen's.
    const int room = size.height() - height() / 4 - m_featuresDivider->sizeHint().height() - 3 * spacing;
    // Lines break between words, so a single word that is too wide would be cut off without making
    // the label any higher; the height test alone would miss it.
    const auto wordsFit = [width](const QLabel* label) {
        const QFontMetrics metrics(label->font());
        const QStringList words = label->text().split(u' ', Qt::SkipEmptyParts);
        return std::all_of(words.begin(), words.end(),
                           [&](const QString& word) { return metrics.horizontalAdvance(word) <= width; });
    };
    const auto setSize = [](QLabel* label, int pixels) {
        QFont font = label->font();
        font.setPixelSize(pixels);
        label->setFont(font);
    };
    // The heading gives up one pixel a step and the text one every second step: step 3 tries 25
    // and 17, and step 8 reaches both least sizes, 20 and 14. The loop therefore ends after nine
    // tries at most.
    for (int step = 0;; ++step) {
        const int heading = std::max(kFeaturesHeadingLeast, kFeaturesHeadingSize - step);
        const int body = std::max(kFeaturesTextLeast, kFeaturesTextSize - step / 2);
        // The sizes are set before they are tested, because both tests read the labels' own fonts.
        setSize(m_featuresHeading, heading);
        setSize(m_featuresText, body);
        const bool fits =
            wordsFit(m_featuresHeading) && wordsFit(m_featuresText) &&
            m_featuresHeading->heightForWidth(width) + m_featuresText->heightForWidth(width) <= room;
        // At the least sizes the search ends even if the texts do not fit, and the labels keep
        // those sizes.
        if (fits || (heading == kFeaturesHeadingLeast && body == kFeaturesTextLeast)) {
            return;
        }
    }
}

QWidget* OnboardingScreen::buildStartPage() {
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->addStretch(1);
    auto* title = text(QStringLiteral("Let’s get start your Journey!"), 48, 900, page);
    title->setObjectName(QStringLiteral("onboardingStartTitle"));
    column->addWidget(title);
    column->addWidget(
        text(QStringLiteral("Models, prompts, and web search—everything in your pocket."), 16, 400, page));
    column->addStretch(2);
    column->addWidget(statsCard(page));
    column->addSpacing(16);
    return page;
}

QWidget* OnboardingScreen::buildFooter() {
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(kEdge, 0, kEdge, 0);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(4);
    dots->addStretch(1);
    for (int i = 0; i < kPageCount; ++i) {
        auto* dot = new QWidget(footer);
        dot->setObjectName(QStringLiteral("onboardingDot%1").arg(i));
        // Only the height is fixed here; renderFooter sets the width, which marks the current
        // page.
        dot->setFixedHeight(8);
        dots->addWidget(dot);
        m_dots.append(dot);
    }
    dots->addStretch(1);
    column->addLayout(dots);

    auto* rowHost = new QWidget(footer);
    rowHost->setFixedHeight(60);
    auto* row = new QHBoxLayout(rowHost);
    row->setContentsMargins(0, 0, 0, 0);

    // The left and right hosts have equal stretch and stay in the row when their button is hidden,
    // so the main button keeps its place in the middle.
    auto* left = new QWidget(rowHost);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    ZunoIconButton::Options back;
    back.icon = ZunoGlyph::back;
    back.iconColor = QColor(Qt::black);
    back.onPressed = [this] { previousPage(); };
    m_back = new ZunoIconButton(back, left);
    m_back->setObjectName(QStringLiteral("onboardingBackButton"));
    leftRow->addWidget(m_back);
    leftRow->addStretch(1);

    ZunoButton::Options main;
    main.width = 120;
    main.height = 48;
    main.color = QColor(Qt::black);
    main.textStyle = ZunoTextStyle{QString::fromLatin1(ZunoFonts::kSpaceGrotesk), 16, 700, QColor(Qt::white)};
    main.onPressed = [this] {
        // Decided by m_page, so during a slide the press does what the footer shows at that
        // moment.
        if (m_page < kPageCount - 1) {
            nextPage();
        } else {
            completeOnboarding();
        }
    };
    m_main = new ZunoButton(main, rowHost);
    m_main->setObjectName(QStringLiteral("onboardingMainButton"));

    auto* right = new QWidget(rowHost);
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch(1);
    auto* skip = new QPushButton(QStringLiteral("Skip"), right);
    skip->setObjectName(QStringLiteral("onboardingSkipButton"));
    skip->setFlat(true);
    skip->setCursor(Qt::PointingHandCursor);
    QFont skipFont(QString::fromLatin1(ZunoFonts::kSpaceGrotesk));
    skipFont.setPixelSize(16);
    skip->setFont(skipFont);
    skip->setStyleSheet(
        QStringLiteral("QPushButton { color: black; border: none; background: transparent; }"));
    connect(skip, &QPushButton::clicked, this, [this] { completeOnboarding(); });
    m_skip = skip;
    rightRow->addWidget(skip);

    row->addWidget(left, 1);
    row->addWidget(m_main);
    row->addWidget(right, 1);
    column->addWidget(rowHost);
    return footer;
}

// Counts from the target, not from the position, so a second press during a slide adds up: from
// page 0, two quick presses lead to page 2.
void OnboardingScreen::nextPage() {
    slideTo(qRound(m_position.target()) + 1);
}

void OnboardingScreen::previousPage() {
    slideTo(qRound(m_position.target()) - 1);
}

// The clamp makes a step beyond the first or last page end on that page.
void OnboardingScreen::slideTo(int page) {
    m_position.animateTo(std::clamp(page, 0, kPageCount - 1));
}

// Lays the pages side by side at the current position and shows only those in view; the footer follows
// the page nearest the position, as the page index does.
void OnboardingScreen::layOutPages() {
    const QSize size = m_viewport->size();
    for (int i = 0; i < m_pages.size(); ++i) {
        // At position 0.5 and width 400 the pages stand at -200, 200 and 600: the first two are
        // shown, and the third, lying wholly outside, is hidden.
        const int left = int(std::lround((i - m_position.value()) * size.width()));
        m_pages[i]->setGeometry(QRect(QPoint(left, 0), size));
        m_pages[i]->setVisible(left > -size.width() && left < size.width());
    }
    const int nearest = qRound(m_position.value());
    // The footer changes once per page crossed rather than on every frame; m_page must be set
    // first, since renderFooter reads it.
    if (nearest != m_page) {
        m_page = nearest;
        renderFooter();
    }
}

// Derives the whole footer and the header's fade from m_page alone, so it can be run again at any
// time, as changeEvent does.
void OnboardingScreen::renderFooter() {
    for (int i = 0; i < m_dots.size(); ++i) {
        const bool current = i == m_page;
        m_dots[i]->setFixedWidth(current ? 24 : 8);
        m_dots[i]->setStyleSheet(current ? QStringLiteral("background: black; border-radius: 4px;")
                                         : QStringLiteral("background: rgba(0,0,0,66); border-radius: 4px;"));
    }
    m_back->setVisible(m_page > 0);
    // On the last page the main button itself completes the onboarding, so skipping is offered
    // only before it.
    m_skip->setVisible(m_page < kPageCount - 1);
    QString label = QStringLiteral("next");
    if (m_page == kPageCount - 1) {
        // Without a localization scope around the screen, the fixed English word stands in.
        label = LocalizationScope::find(this) ? AppLocalizations::of(this).onboardingContinue()
                                              : QStringLiteral("continue");
    }
    m_main->setText(label);
    m_headerOpacity.animateTo(m_page == kPageCount - 1 ? 1 : 0);
}

bool OnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
    // The viewport gets its size from the layout, so the pages are placed on its own resize, not
    // on the screen's.
    if (watched == m_viewport && event->type() == QEvent::Resize) {
        layOutPages();
        fitFeatureTexts();
    }
    // Passed on, so the viewport still handles its resize itself.
    return QWidget::eventFilter(watched, event);
}

void OnboardingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // Expanding covers the whole screen at the picture's own proportions; paintEvent centres it,
    // so the excess is cut evenly on both sides.
    m_scaledBackground = m_background.isNull() ? QPixmap()
                                               : m_background.scaled(size, Qt::KeepAspectRatioByExpanding,
                                                                     Qt::SmoothTransformation);
    m_scaledHeader =
        m_header.isNull() ? QPixmap() : m_header.scaledToHeight(size.height(), Qt::SmoothTransformation);
    // The drawing takes at least a quarter and at most two thirds of the screen's height.
    m_sketch->setMinimumHeight(size.height() / 4);
    // In whole pixels: a screen 800 high gives the drawing between 200 and 533.
    m_sketch->setMaximumHeight(size.height() * 2 / 3);
}

void OnboardingScreen::changeEvent(QEvent* event) {
    // A new parent can bring another localization scope, or the first one, and the last page's
    // label depends on it.
    if (event->type() == QEvent::ParentChange) {
        renderFooter();
    }
    QWidget::changeEvent(event);
}

void OnboardingScreen::typeUpTo(std::chrono::milliseconds elapsed) {
    const QString full = headlineText();
    // Taken from the elapsed time, not counted per frame, so a late frame catches up: 150 ms gives
    // 2 units. In the first line the emoji takes units 18 and 19, so at 1080 ms the count goes
    // from 17 straight to 19.
    int typed = std::min(int(elapsed / kTypewriterStep), int(full.size()));
    // A surrogate pair is one character on screen: type both halves at once.
    if (typed > 0 && typed < full.size() && full.at(typed - 1).isHighSurrogate()) {
        ++typed;
    }
    if (typed >= full.size()) {
        // Stopping does not leave the method, so the final text is still set below.
        m_typewriter.stop();
    }
    // Several frames fall within one typing step; the label is touched only when the count has
    // changed.
    if (typed != m_typed) {
        m_typed = typed;
        m_headline->setText(typedHeadline());
    }
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_scaledBackground.isNull()) {
        painter.drawPixmap((width() - m_scaledBackground.width()) / 2,
                           (height() - m_scaledBackground.height()) / 2, m_scaledBackground);
    }
    // Drawn last, because the opacity set for it applies to whatever the painter draws afterwards.
    if (!m_scaledHeader.isNull() && m_headerOpacity.value() > 0) {
        painter.setOpacity(m_headerOpacity.value());
        painter.drawPixmap((width() - m_scaledHeader.width()) / 2, 0, m_scaledHeader);
    }
}

// Both callers drop the task, so nobody is there to receive an exception: it must be caught and
// logged in here. After a failure the screen stays, and the user can press again.
QCoro::Task<> OnboardingScreen::completeOnboarding() {
    // The screen can be destroyed while the service is awaited; the pointer lives in the coroutine
    // and turns null then, so it is tested before `this` is used again.
    QPointer<OnboardingScreen> self(this);
    try {
        co_await m_service.completeOnboarding();
    } catch (...) {
        logError(QStringLiteral("the onboarding could not be completed: %1")
                     .arg(exceptionText(std::current_exception())));
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Without a router above the screen, nothing further happens.
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->go(QString::fromLatin1(kSplash));
    }
}
