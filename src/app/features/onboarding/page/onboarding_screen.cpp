#include "features/onboarding/page/onboarding_screen.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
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
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr char kSplash[] = "/splash";

QLabel* text(const QString& content, double size, int weight, QWidget* parent,
             const QColor& color = Qt::black) {
    auto* label = new QLabel(content, parent);
    QFont font(QString::fromLatin1(ZunoFonts::kLexend));
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

/// The black logo tile of the welcome page.
class LogoTile : public QWidget {
public:
    explicit LogoTile(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingLogoTile"));
        setFixedSize(140, 140);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 36, 36);
        painter.fillPath(tile, Qt::black);
        painter.setPen(QPen(Qt::white, 8));
        painter.drawEllipse(QRectF(38, 38, 56, 56));
        painter.drawLine(QPointF(84, 84), QPointF(104, 104));
    }
};

/// The stats card of the last page: four figures side by side.
QWidget* statsCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("onboardingStatsCard"));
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
        row->addLayout(column, 1);
    }
    return card;
}

}  // namespace

OnboardingScreen::OnboardingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("onboardingPages"));
    m_pages->addWidget(buildWelcomePage());
    m_pages->addWidget(buildFeaturesPage());
    m_pages->addWidget(buildStartPage());
    column->addWidget(m_pages, 1);
    column->addWidget(buildFooter());

    m_typewriter = new QTimer(this);
    m_typewriter->setInterval(kTypewriterMs);
    connect(m_typewriter, &QTimer::timeout, this, &OnboardingScreen::typeNext);
    m_typewriter->start();
    showPage(0);
}

QString OnboardingScreen::headlineText() {
    return QStringList{QStringLiteral("Welcome to  DRUX 👋"), QStringLiteral("Pick your fave AI,"),
                       QStringLiteral("type a prompt, and"), QStringLiteral(" BOOOOOOOOM "),
                       QStringLiteral("get instant"),        QStringLiteral(" epic responses")}
        .join(u'\n');
}

QString OnboardingScreen::typedHeadline() const {
    return headlineText().left(m_typed);
}

QWidget* OnboardingScreen::buildWelcomePage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addStretch(2);
    column->addWidget(new LogoTile(page), 0, Qt::AlignHCenter);
    column->addStretch(2);
    m_headline = text(QString(), 26, 700, page);
    m_headline->setObjectName(QStringLiteral("onboardingHeadline"));
    // The whole text's space is kept from the start, so the typing does not move the page.
    m_headline->setMinimumHeight(m_headline->fontMetrics().lineSpacing() * 6 + 8);
    column->addWidget(m_headline);
    column->addStretch(2);
    column->addWidget(text(QStringLiteral("Trusted By"), 14, 600, page));
    column->addWidget(text(QStringLiteral("Join 5,000+ Members "), 14, 400, page));
    column->addStretch(1);
    return page;
}

QWidget* OnboardingScreen::buildFeaturesPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new SketchIllustrationSection(page), 2);
    auto* heading = text(QStringLiteral("AI makes your imagination the only limit"), 28, 700, page);
    heading->setObjectName(QStringLiteral("onboardingFeaturesHeading"));
    column->addWidget(heading);
    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #bdbdbd;"));
    column->addWidget(divider);
    column->addWidget(
        text(QStringLiteral("A ton of features, right at your fingertips. Switch between models, browse "
                            "and save prompts, and search the internet instantly—all from your phone."),
             18, 400, page));
    column->addStretch(1);
    return page;
}

QWidget* OnboardingScreen::buildStartPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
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
    column->setContentsMargins(0, 0, 0, 0);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(4);
    dots->addStretch(1);
    for (int i = 0; i < kPageCount; ++i) {
        auto* dot = new QWidget(footer);
        dot->setObjectName(QStringLiteral("onboardingDot%1").arg(i));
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

void OnboardingScreen::nextPage() {
    showPage(qMin(m_page + 1, kPageCount - 1));
}

void OnboardingScreen::previousPage() {
    showPage(qMax(m_page - 1, 0));
}

void OnboardingScreen::showPage(int page) {
    m_page = page;
    m_pages->setCurrentIndex(page);
    for (int i = 0; i < m_dots.size(); ++i) {
        const bool current = i == page;
        m_dots[i]->setFixedWidth(current ? 24 : 8);
        m_dots[i]->setStyleSheet(current ? QStringLiteral("background: black; border-radius: 4px;")
                                         : QStringLiteral("background: rgba(0,0,0,66); border-radius: 4px;"));
    }
    m_back->setVisible(page > 0);
    m_skip->setVisible(page < kPageCount - 1);
    QString label = QStringLiteral("next");
    if (page == kPageCount - 1) {
        label = LocalizationScope::find(this) ? AppLocalizations::of(this).onboardingContinue()
                                              : QStringLiteral("continue");
    }
    m_main->setText(label);
    update();
}

void OnboardingScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        showPage(m_page);
    }
    QWidget::changeEvent(event);
}

void OnboardingScreen::typeNext() {
    const QString full = headlineText();
    if (m_typed >= full.size()) {
        m_typewriter->stop();
        return;
    }
    ++m_typed;
    // A surrogate pair is one character on screen: type both halves at once.
    if (m_typed < full.size() && full.at(m_typed - 1).isHighSurrogate()) {
        ++m_typed;
    }
    m_headline->setText(typedHeadline());
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

QCoro::Task<> OnboardingScreen::completeOnboarding() {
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
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->go(QString::fromLatin1(kSplash));
    }
}
