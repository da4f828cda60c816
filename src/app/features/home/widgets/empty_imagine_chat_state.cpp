#include "features/home/widgets/empty_imagine_chat_state.h"

#include "features/home/widgets/empty_state_fonts.h"
#include "features/home/widgets/empty_state_tile.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/config/config_keys.h"
#include "shared/widgets/apple_intelligence_glow.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/emoji_picture.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kImagineStateTop = 60;
constexpr double kImagineCardRadius = 16;

// A shortcut's example picture: the app ships none yet, so the placeholder of a picture that cannot be
// loaded stands in, a surface-coloured box with an image glyph.
class FeaturePicturePlaceholder : public ZunoWidget {
public:
    FeaturePicturePlaceholder(Qt::Corner roundedSide, QWidget* parent)
        : ZunoWidget(parent), m_side(roundedSide) {
        setObjectName(QStringLiteral("featurePicturePlaceholder"));
        setFixedHeight(EmptyImagineChatState::kPictureHeight);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        const QRectF area(rect());
        const double r = kImagineCardRadius - 1;
        // Only the card's outer corners are rounded: top left for the first picture, top right for the
        // second.
        box.addRoundedRect(area, r, r);
        const QRectF square = m_side == Qt::TopLeftCorner
                                  ? QRectF(area.center().x(), area.top(), area.width() / 2, area.height())
                                  : QRectF(area.left(), area.top(), area.width() / 2, area.height());
        QPainterPath squared;
        squared.addRect(square);
        QPainterPath bottom;
        bottom.addRect(QRectF(area.left(), area.center().y(), area.width(), area.height() / 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceVariant);
        painter.drawPath(box.united(squared).united(bottom));
        const double side = 36;
        ZunoGlyphs::paint(painter, ZunoGlyph::image,
                          QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side),
                          withOpacity(colors.onSurfaceVariant, 0.6));
    }

private:
    Qt::Corner m_side;
};

// One image-editing shortcut: two example pictures side by side, the title with a forward arrow and the
// description on at most three lines, in a thin outline.
class FeatureCard : public ZunoWidget {
public:
    FeatureCard(const QString& objectName, QString (AppLocalizations::*title)() const,
                QString (AppLocalizations::*description)() const, QWidget* parent)
        : ZunoWidget(parent), m_titleText(title), m_descriptionText(description) {
        setObjectName(objectName);
        setMaximumHeight(EmptyImagineChatState::kCardMaxHeight);
        // The feature's page comes with the image shortcuts; until then the card is shown disabled.
        setEnabled(false);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(1, 1, 1, 12);
        column->setSpacing(10);
        auto* pictures = new QHBoxLayout;
        pictures->setSpacing(2);
        pictures->addWidget(new FeaturePicturePlaceholder(Qt::TopLeftCorner, this), 1);
        pictures->addWidget(new FeaturePicturePlaceholder(Qt::TopRightCorner, this), 1);
        column->addLayout(pictures);
        auto* titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(12, 0, 12, 0);
        m_title = new ElidedLabel(QString(), 1, this);
        m_title->setObjectName(QStringLiteral("featureCardTitle"));
        titleRow->addWidget(m_title, 1);
        ZunoSVGIcon::Options arrow;
        arrow.size = 18;
        arrow.glyph = ZunoGlyph::forward;
        m_arrow = new ZunoSVGIcon(arrow, this);
        titleRow->addWidget(m_arrow);
        column->addLayout(titleRow);
        m_description = new ElidedLabel(QString(), 3, this);
        m_description->setObjectName(QStringLiteral("featureCardDescription"));
        m_description->setContentsMargins(12, 0, 12, 0);
        column->addWidget(m_description);
        applyTheme();
    }

    const ElidedLabel* title() const { return m_title; }
    const ElidedLabel* description() const { return m_description; }

protected:
    void applyTheme() override {
        if (m_description == nullptr || LocalizationScope::find(this) == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        const AppLocalizations& texts = AppLocalizations::of(this);
        const double faded = isEnabled() ? 1 : 0.45;
        QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.titleMedium);
        titleFont.setWeight(QFont::DemiBold);
        m_title->setFont(titleFont);
        m_title->setFullText((texts.*m_titleText)());
        setLabelTextColor(m_title, withOpacity(theme.colorScheme.onSurface, faded));
        QFont descriptionFont = ZunoContextExtension::font(this, theme.textTheme.bodySmall);
        descriptionFont.setPixelSize(11);
        descriptionFont.setWeight(QFont::Normal);
        m_description->setFont(descriptionFont);
        m_description->setFullText((texts.*m_descriptionText)());
        setLabelTextColor(m_description, withOpacity(theme.colorScheme.onSurfaceVariant, faded));
        m_arrow->setColor(withOpacity(theme.colorScheme.onSurface, faded));
        setToolTip(isEnabled() ? QString() : m_title->fullText() + QStringLiteral(" is not available yet"));
        update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ZunoContextExtension::colorScheme(this).outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kImagineCardRadius,
                                kImagineCardRadius);
    }

private:
    QString (AppLocalizations::*m_titleText)() const;
    QString (AppLocalizations::*m_descriptionText)() const;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_description = nullptr;
    ZunoSVGIcon* m_arrow = nullptr;
};

// "Make a Recipe 🍪" on glass; disabled until the recipe flow is part of the app.
class RecipeButton : public EmptyStateTile {
public:
    explicit RecipeButton(QWidget* parent) : EmptyStateTile({}, parent) {
        setObjectName(QStringLiteral("makeRecipeButton"));
        setAccessibleName(QStringLiteral("Make a Recipe"));
        setToolTip(QStringLiteral("Make a Recipe is not available yet"));
        setEnabled(false);
        setFixedSize(260, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setOpacity(isEnabled() ? 1 : 0.5);
        const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
        paintGlass(painter, this, face, face.height() / 2);
        QFont caption = ZunoContextExtension::font(this, theme.textTheme.bodyLarge);
        caption.setWeight(QFont::DemiBold);
        QFont cookie(QStringLiteral("Noto Color Emoji"));
        cookie.setPixelSize(caption.pixelSize() > 0 ? caption.pixelSize() + 6 : 22);
        const QFontMetricsF captionMetrics(caption);
        const QFontMetricsF cookieMetrics(cookie);
        const QString text = QStringLiteral("Make a Recipe");
        const QString emoji = QStringLiteral(" \U0001F36A");
        const double total = captionMetrics.horizontalAdvance(text) + cookieMetrics.horizontalAdvance(emoji);
        double x = face.center().x() - total / 2;
        painter.setFont(caption);
        painter.setPen(theme.colorScheme.onSurface);
        painter.drawText(QRectF(x, face.top(), captionMetrics.horizontalAdvance(text) + 1, face.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
        x += captionMetrics.horizontalAdvance(text);
        painter.setFont(cookie);
        painter.drawText(QRectF(x, face.top(), cookieMetrics.horizontalAdvance(emoji) + 2, face.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, emoji);
    }
};

}  // namespace

EmptyImagineChatState::EmptyImagineChatState(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("emptyImagineChatState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, kImagineStateTop, 16, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new EmojiPicture(ConfigKeys::kWelcomeArtistEmojiUrl,
                                         QStringLiteral("\U0001F9D1\U0001F3FB\u200D\U0001F3A8"), 55, this));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("imagineEmptyTitle"));
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);
    column->addSpacing(8);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("imagineEmptyDescription"));
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addSpacing(28);
    m_recipeHeading = new QLabel(QStringLiteral("Make a recepie"), this);
    m_recipeHeading->setObjectName(QStringLiteral("recipeHeading"));
    column->addWidget(m_recipeHeading);
    column->addSpacing(8);
    m_recipeText = new QLabel(
        QStringLiteral(
            "Play with friends \U0001F36A to create imagine photos and remix your friends photos. "),
        this);
    m_recipeText->setObjectName(QStringLiteral("recipeText"));
    m_recipeText->setWordWrap(true);
    column->addWidget(m_recipeText);
    column->addSpacing(20);
    auto* recipe = new RecipeButton(nullptr);
    m_recipe = recipe;
    // The glow draws the eye to a button that works; a disabled one goes without it.
    column->addWidget(new AppleIntelligenceGlow(recipe, 14, recipe->isEnabled() ? 1 : 0,
                                                AppleIntelligenceGlow::CornerRadii::all(40), this),
                      0, Qt::AlignHCenter);
    column->addSpacing(28);
    m_shortcutsHeading = new QLabel(this);
    m_shortcutsHeading->setObjectName(QStringLiteral("imagineShortcutsHeading"));
    column->addWidget(m_shortcutsHeading);
    column->addSpacing(12);

    struct Feature {
        const char* objectName;
        QString (AppLocalizations::*title)() const;
        QString (AppLocalizations::*description)() const;
    };
    const QList<Feature> features{
        {"addPersonToSceneCard", &AppLocalizations::addPersonToSceneTitle,
         &AppLocalizations::addPersonToSceneDescription},
        {"swapBackgroundsCard", &AppLocalizations::swapBackgrounds,
         &AppLocalizations::swapBackgroundsDescription},
        {"replaceElementCard", &AppLocalizations::replaceElement,
         &AppLocalizations::replaceElementDescription},
        {"clothesSwapCard", &AppLocalizations::clothesSwap, &AppLocalizations::clothesSwapDescription},
        {"createMultipleAnglesCard", &AppLocalizations::createMultipleAngles,
         &AppLocalizations::createMultipleAnglesDescription},
        {"changeFacialExpressionCard", &AppLocalizations::changeFacialExpression,
         &AppLocalizations::changeFacialExpressionDescription},
        {"changeIllustrationColorsCard", &AppLocalizations::changeIllustrationColors,
         &AppLocalizations::changeIllustrationColorsDescription},
        {"editIllustrationsCard", &AppLocalizations::editIllustrations,
         &AppLocalizations::editIllustrationsDescription},
        {"removeObjectsCard", &AppLocalizations::removeObjects, &AppLocalizations::removeObjectsDescription},
    };
    for (const Feature& feature : features) {
        auto* card =
            new FeatureCard(QLatin1String(feature.objectName), feature.title, feature.description, this);
        m_cards.append(card);
        column->addWidget(card);
        column->addSpacing(12);
    }
    column->addSpacing(150);
    column->addStretch();
    applyTheme();
}

void EmptyImagineChatState::applyTheme() {
    if (m_shortcutsHeading == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_title->setFont(EmptyStateFonts::title(this));
    m_title->setText(texts.imagineEmptyTitle());
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    for (QLabel* text : {m_description, m_recipeText}) {
        text->setFont(EmptyStateFonts::light(this));
        setLabelTextColor(text, withOpacity(theme.colorScheme.onSurface, 0.7));
    }
    m_description->setText(texts.imagineEmptyDescription());
    for (QLabel* label : {m_recipeHeading, m_shortcutsHeading}) {
        label->setFont(EmptyStateFonts::heading(this));
        setLabelTextColor(label, theme.colorScheme.onSurface);
    }
    m_shortcutsHeading->setText(texts.shortcuts());
}
