/*
 * Builds the scrolling-column content of an empty image chat: introduction, community strip,
 * recipe button and a column of shortcut cards generated from one table. A tap on a FeatureCard
 * runs the callback from its table row, which opens that shortcut's page and hands the pending
 * result to sendShortcut; that coroutine waits for the record and forwards its prompts and
 * attachments to a batch method of HomeCubit. Localized texts, fonts and colours are not set while
 * the widgets are created but in the applyTheme methods, which do nothing until their children
 * exist and a localization scope can be found. Each constructor that relies on this therefore
 * calls applyTheme as its last step.
 */
#include "features/home/widgets/empty_imagine_chat_state.h"

#include "features/home/widgets/empty_state_fonts.h"
#include "features/home/widgets/empty_state_tile.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/examples_image_shortcuts/add_person_to_scene/page/add_person_to_scene_page.h"
#include "features/examples_image_shortcuts/change_facial_expression/page/change_facial_expression_page.h"
#include "features/examples_image_shortcuts/change_illustration_colors/page/change_illustration_colors_page.h"
#include "features/examples_image_shortcuts/clothes_swap/page/clothes_swap_page.h"
#include "features/examples_image_shortcuts/create_multiple_angles/page/create_multiple_angles_page.h"
#include "features/examples_image_shortcuts/edit_illustrations/page/edit_illustrations_page.h"
#include "features/examples_image_shortcuts/remove_objects/page/remove_object_page.h"
#include "features/examples_image_shortcuts/replace_background/page/replace_background_page.h"
#include "features/examples_image_shortcuts/replace_element/page/replace_element_page.h"
#include "features/examples_image_shortcuts/widgets/shortcut_pictures.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/featured_posts_strip.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/config/config_keys.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/apple_intelligence_glow.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/emoji_picture.h"
#include "shared/widgets/kept_drawing.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kImagineStateTop = 60;
// Shared by the card's outline and its pictures. The pictures use one less, 15, because they sit
// one pixel inside the card's edge, which keeps both curves concentric.
constexpr double kImagineCardRadius = 16;

// A shortcut's example picture, cropped to fill its half of the card; one that cannot be loaded shows a
// surface-coloured box with an image glyph.
class FeaturePicture : public ZunoWidget {
public:
    // Looks the picture up once, here, and keeps it for all later paints. A null image is a valid
    // outcome: it changes the object name and makes paintEvent draw the placeholder. roundedSide
    // tells which upper corner stays round.
    FeaturePicture(const QString& assetPath, Qt::Corner roundedSide, QWidget* parent)
        : ZunoWidget(parent), m_side(roundedSide), m_picture(ShortcutPictures::example(assetPath)) {
        setObjectName(m_picture.isNull() ? QStringLiteral("featurePicturePlaceholder")
                                         : QStringLiteral("featurePicture"));
        setFixedHeight(EmptyImagineChatState::kPictureHeight);
        // The horizontal size hint is ignored, so the equal stretch factors in FeatureCard's row
        // alone decide the widths and both pictures get the same half of the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Presses fall through to the FeatureCard underneath, which tracks the press and the
        // release itself; without this the picture area would take part in the event handling
        // before the card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Builds the outline by squaring off corners of a rounded box, then fills it with either the
    // picture or the placeholder. For a 200 by 340 area with TopLeftCorner, the box has radius 15,
    // the added right half covers x 100 to 200 and the added bottom half covers y 170 to 340, so
    // the top left corner is the one left round.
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
        // Picks the half opposite the rounded side: the right half when the top left corner stays
        // round, the left half otherwise.
        const QRectF square = m_side == Qt::TopLeftCorner
                                  ? QRectF(area.center().x(), area.top(), area.width() / 2, area.height())
                                  : QRectF(area.left(), area.top(), area.width() / 2, area.height());
        QPainterPath squared;
        squared.addRect(square);
        QPainterPath bottom;
        bottom.addRect(QRectF(area.left(), area.center().y(), area.width(), area.height() / 2));
        const QPainterPath shape = box.united(squared).united(bottom);
        if (!m_picture.isNull()) {
            // The clip has to be set before the picture is drawn, since drawCovering is given the
            // plain rectangle and knows nothing of the rounded corner.
            painter.setClipPath(shape);
            ShortcutPictures::drawCovering(painter, area, m_picture);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceVariant);
        painter.drawPath(shape);
        // The glyph is centred by backing off half its side: in a 200 by 340 area it starts at 100
        // - 18 = 82 and 170 - 18 = 152.
        const double side = 36;
        ZunoGlyphs::paint(painter, ZunoGlyph::image,
                          QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side),
                          withOpacity(colors.onSurfaceVariant, 0.6));
    }

private:
    Qt::Corner m_side;
    QImage m_picture;
};

// One image-editing shortcut: two example pictures side by side, the title with a forward arrow and the
// description on at most three lines, in a thin outline.
class FeatureCard : public ZunoWidget {
public:
    // Takes the title and description as pointers to AppLocalizations getters rather than as
    // strings, so applyTheme can read them again from whichever localization is current. The same
    // callback serves mouse taps and activation through the accessibility layer.
    FeatureCard(const QString& objectName, QString (AppLocalizations::*title)() const,
                QString (AppLocalizations::*description)() const, const QStringList& pictures,
                std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_titleText(title), m_descriptionText(description), m_onTap(std::move(onTap)) {
        setObjectName(objectName);
        setMaximumHeight(EmptyImagineChatState::kCardMaxHeight);
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_onTap(); });
        auto* column = new QVBoxLayout(this);
        // The one-pixel margins at the left, top and right keep the pictures off the outline that
        // paintEvent strokes along the card's edge.
        column->setContentsMargins(1, 1, 1, 12);
        column->setSpacing(10);
        auto* pictureRow = new QHBoxLayout;
        pictureRow->setSpacing(2);
        // value() yields an empty string when the list is too short, where operator[] would be out
        // of range. The corner passed must match the side the picture stands on.
        pictureRow->addWidget(new FeaturePicture(pictures.value(0), Qt::TopLeftCorner, this), 1);
        pictureRow->addWidget(new FeaturePicture(pictures.value(1), Qt::TopRightCorner, this), 1);
        column->addLayout(pictureRow);
        auto* titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(12, 0, 12, 0);
        // Both labels start out empty; applyTheme gives them their text.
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
        // Has to stay after the last child is created, because applyTheme returns early while
        // m_description is null and the card would keep its empty labels.
        applyTheme();
    }

    const ElidedLabel* title() const { return m_title; }
    const ElidedLabel* description() const { return m_description; }

protected:
    // Sets texts, fonts and colours together, so one call covers a change of theme or of language.
    // m_description is the last child the constructor creates, so once it is set m_title and
    // m_arrow exist as well; a new child used here must be created before it. Without a
    // localization scope nothing is set, and a later call has to fill the card.
    void applyTheme() override {
        if (m_description == nullptr || LocalizationScope::find(this) == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        const AppLocalizations& texts = AppLocalizations::of(this);
        QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.titleMedium);
        titleFont.setWeight(QFont::DemiBold);
        m_title->setFont(titleFont);
        // Calls the getter stored in the constructor on the current localization object.
        m_title->setFullText((texts.*m_titleText)());
        // Kept equal to the visible title, so assistive tools announce the card in the language on
        // screen.
        setAccessibleName((texts.*m_titleText)());
        setLabelTextColor(m_title, theme.colorScheme.onSurface);
        QFont descriptionFont = ZunoContextExtension::font(this, theme.textTheme.bodySmall);
        // Replaces the size that comes with the theme's bodySmall style; the family and the other
        // attributes stay as the theme has them.
        descriptionFont.setPixelSize(11);
        descriptionFont.setWeight(QFont::Normal);
        m_description->setFont(descriptionFont);
        m_description->setFullText((texts.*m_descriptionText)());
        setLabelTextColor(m_description, theme.colorScheme.onSurfaceVariant);
        m_arrow->setColor(theme.colorScheme.onSurface);
        update();
    }

    // Arms the tap for the left button. A press of another button disarms it, so left down
    // followed by right down no longer counts as a tap.
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }

    // Completes a tap only when the press was armed and the pointer is still inside the card, so
    // dragging off before letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool tapped = m_pressed && rect().contains(event->position().toPoint());
        // Cleared before the callback runs, so the card no longer counts as pressed while the
        // callback opens its page.
        m_pressed = false;
        update();
        if (tapped) {
            m_onTap();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tint is painted first so that the outline below stays at full strength over it.
        if (m_pressed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(ZunoContextExtension::colorScheme(this).onSurface, 0.08));
            painter.drawRoundedRect(QRectF(rect()), kImagineCardRadius, kImagineCardRadius);
        }
        painter.setPen(QPen(ZunoContextExtension::colorScheme(this).outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel pen exactly on the border pixels: on a 200 pixel
        // wide card the line runs from 0.5 to 199.5 and covers the first and last columns, where
        // an outline on the bare rectangle would be cut in half at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kImagineCardRadius,
                                kImagineCardRadius);
    }

private:
    // Pointers to the getters, not the texts themselves, so they remain usable after the language
    // changes.
    QString (AppLocalizations::*m_titleText)() const;
    QString (AppLocalizations::*m_descriptionText)() const;
    std::function<void()> m_onTap;
    bool m_pressed = false;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_description = nullptr;
    ZunoSVGIcon* m_arrow = nullptr;
};

// "Make a Recipe 🍪" on glass.
class RecipeButton : public EmptyStateTile {
public:
    // Clicks and accessibility activation are handled by EmptyStateTile; this class adds only the
    // size, the names and the painting. The accessible name is the same literal that paintFace
    // draws, so the two have to be changed together.
    RecipeButton(std::function<void()> onTap, QWidget* parent) : EmptyStateTile(std::move(onTap), parent) {
        setObjectName(QStringLiteral("makeRecipeButton"));
        setAccessibleName(QStringLiteral("Make a Recipe"));
        setFixedSize(260, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QFont caption = ZunoContextExtension::font(this, theme.textTheme.bodyLarge);
        caption.setWeight(QFont::DemiBold);
        const ZunoColorScheme& colors = theme.colorScheme;
        // The glow behind turns twenty times a second and repaints the button with it; shaping the
        // colour emoji alone decodes its picture from the font each time.
        QPainter painter(this);
        // The string passed along gathers what the face is drawn from: the caption font, the
        // surface and primary colours used by the glass, and onSurface for the text. HexArgb
        // includes the alpha, so a change of opacity alone alters it too. Whatever else paintFace
        // comes to depend on belongs in this string, or a kept drawing could be shown with
        // outdated looks.
        m_face.draw(painter, this,
                    caption.toString() + colors.surface.name(QColor::HexArgb) +
                        colors.onSurface.name(QColor::HexArgb) + colors.primary.name(QColor::HexArgb),
                    [&](QPainter& canvas) { paintFace(canvas, caption, colors.onSurface); });
    }

private:
    // Draws the glass and then the caption and the emoji as one centred run. The two need
    // different fonts, so each is measured with its own metrics and drawn separately, the second
    // starting where the first ends.
    void paintFace(QPainter& painter, const QFont& caption, const QColor& textColor) const {
        const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
        paintGlass(painter, this, face, face.height() / 2);
        QFont cookie(QStringLiteral("Noto Color Emoji"));
        // pixelSize() is -1 for a font whose size was set in points, hence the fixed 22. A 16
        // pixel caption gives the same 16 + 6 = 22.
        cookie.setPixelSize(caption.pixelSize() > 0 ? caption.pixelSize() + 6 : 22);
        const QFontMetricsF captionMetrics(caption);
        const QFontMetricsF cookieMetrics(cookie);
        const QString text = QStringLiteral("Make a Recipe");
        const QString emoji = QStringLiteral(" \U0001F36A");
        const double total = captionMetrics.horizontalAdvance(text) + cookieMetrics.horizontalAdvance(emoji);
        // The button is 260 wide, so the face runs from 1 to 259 with its centre at 130. With a
        // caption of 120 and an emoji of 30 the run is 150 wide, starts at 130 - 75 = 55, and the
        // emoji follows at 175.
        double x = face.center().x() - total / 2;
        painter.setFont(caption);
        painter.setPen(textColor);
        // The extra pixel of width is slack against rounding, as text drawn into a rectangle is
        // clipped when it does not fit. It is left out of the advance of x below, so it opens no
        // gap before the emoji.
        painter.drawText(QRectF(x, face.top(), captionMetrics.horizontalAdvance(text) + 1, face.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
        x += captionMetrics.horizontalAdvance(text);
        painter.setFont(cookie);
        painter.drawText(QRectF(x, face.top(), cookieMetrics.horizontalAdvance(emoji) + 2, face.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, emoji);
    }

    // Lives as long as the button, so the drawing can be reused from one paint to the next.
    KeptDrawing m_face;
};

}  // namespace

// Creates the column from top to bottom, so the order of the addWidget calls is the order on
// screen. Widgets are children of this state, which frees them; the member pointers only serve to
// reach them again from applyTheme and the accessors.
EmptyImagineChatState::EmptyImagineChatState(std::shared_ptr<HomeCubit> home, QWidget* parent)
    : ZunoWidget(parent), m_home(std::move(home)) {
    setObjectName(QStringLiteral("emptyImagineChatState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, kImagineStateTop, 16, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new EmojiPicture(ConfigKeys::kWelcomeArtistEmojiUrl,
                                         QStringLiteral("\U0001F9D1\U0001F3FB\u200D\U0001F3A8"), 55, this));
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("imagineEmptyTitle"));
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);
    column->addSpacing(8);
    m_description = new QLabel(this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setObjectName(QStringLiteral("imagineEmptyDescription"));
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addSpacing(28);
    // This heading and the text below it get their wording here; applyTheme later changes only
    // their font and colour.
    m_recipeHeading = new QLabel(QStringLiteral("Make a recepie"), this);
    m_recipeHeading->setTextFormat(Qt::PlainText);
    m_recipeHeading->setObjectName(QStringLiteral("recipeHeading"));
    column->addWidget(m_recipeHeading);
    column->addSpacing(8);
    m_recipeText = new QLabel(
        QStringLiteral(
            "Play with friends \U0001F36A to create imagine photos and remix your friends photos. "),
        this);
    m_recipeText->setTextFormat(Qt::PlainText);
    m_recipeText->setObjectName(QStringLiteral("recipeText"));
    m_recipeText->setWordWrap(true);
    column->addWidget(m_recipeText);
    ServiceLocator& locator = serviceLocator();
    // The locator is asked for the repository only after it is known to be registered; otherwise
    // the strip receives a null pointer.
    column->addWidget(new FeaturedPostsStrip(locator.isRegistered<SupabaseCommunityRepository>()
                                                 ? locator.get<SupabaseCommunityRepository>()
                                                 : nullptr,
                                             this));
    column->addSpacing(20);
    // Created without a parent because the AppleIntelligenceGlow wrapped around it below takes it
    // in.
    m_recipe = new RecipeButton(
        [this] {
            // The router is looked up at the moment of the tap, from this widget's place in the
            // tree. When none is found the tap has no effect.
            if (ZunoRouter* router = ZunoRouter::of(this)) {
                router->pushNamed(MainRouteName::recipe);
            }
        },
        nullptr);
    column->addWidget(
        new AppleIntelligenceGlow(m_recipe, 14, 1, AppleIntelligenceGlow::CornerRadii::all(40), this), 0,
        Qt::AlignHCenter);
    column->addSpacing(28);
    m_shortcutsHeading = new QLabel(this);
    m_shortcutsHeading->setTextFormat(Qt::PlainText);
    m_shortcutsHeading->setObjectName(QStringLiteral("imagineShortcutsHeading"));
    column->addWidget(m_shortcutsHeading);
    column->addSpacing(12);

    // One row of the card table. pictures is the part of the file name that tells the shortcut's
    // two images apart, and onTap is copied into the card, so it outlives the local list.
    struct Feature {
        const char* objectName;
        QString (AppLocalizations::*title)() const;
        QString (AppLocalizations::*description)() const;
        const char* pictures;
        std::function<void()> onTap;
    };
    // The order of the rows is the order of the cards on screen and in m_cards. To add a shortcut,
    // add a row: its page's show must return a task of an optional record that offers the prompt
    // and attachment methods sendShortcut calls, and its HomeCubit method must match
    // BatchOperation.
    const QList<Feature> features{
        {"addPersonToSceneCard", &AppLocalizations::addPersonToSceneTitle,
         &AppLocalizations::addPersonToSceneDescription, "bg",
         [this] {
             // Tap callbacks are plain functions and cannot await, so the coroutine is handed to
             // detach. Record is deduced from what show returns. This batch method is shared by
             // four of the cards; the other five have one of their own.
             detach(sendShortcut(AddPersonToScenePage::show(this), &HomeCubit::processSceneGenerationBatch));
         }},
        {"swapBackgroundsCard", &AppLocalizations::swapBackgrounds,
         &AppLocalizations::swapBackgroundsDescription, "sv",
         [this] {
             detach(sendShortcut(ReplaceBackgroundPage::show(this), &HomeCubit::processSceneGenerationBatch));
         }},
        {"replaceElementCard", &AppLocalizations::replaceElement,
         &AppLocalizations::replaceElementDescription, "rp",
         [this] {
             detach(sendShortcut(ReplaceElementPage::show(this), &HomeCubit::processReplaceElementBatch));
         }},
        {"clothesSwapCard", &AppLocalizations::clothesSwap, &AppLocalizations::clothesSwapDescription, "swp",
         [this] { detach(sendShortcut(ClothesSwapPage::show(this), &HomeCubit::processClothesSwapBatch)); }},
        {"createMultipleAnglesCard", &AppLocalizations::createMultipleAngles,
         &AppLocalizations::createMultipleAnglesDescription, "ang",
         [this] {
             // Uses the same batch method as the scene shortcuts; what differs is the source of
             // the prompts, which sendShortcut picks from the record's type.
             detach(
                 sendShortcut(CreateMultipleAnglesPage::show(this), &HomeCubit::processSceneGenerationBatch));
         }},
        {"changeFacialExpressionCard", &AppLocalizations::changeFacialExpression,
         &AppLocalizations::changeFacialExpressionDescription, "emo",
         [this] {
             detach(sendShortcut(ChangeFacialExpressionPage::show(this),
                                 &HomeCubit::processFacialExpressionBatch));
         }},
        {"changeIllustrationColorsCard", &AppLocalizations::changeIllustrationColors,
         &AppLocalizations::changeIllustrationColorsDescription, "il",
         [this] {
             detach(sendShortcut(ChangeIllustrationColorsPage::show(this),
                                 &HomeCubit::processIllustrationColorChangeBatch));
         }},
        {"editIllustrationsCard", &AppLocalizations::editIllustrations,
         &AppLocalizations::editIllustrationsDescription, "ilc",
         [this] {
             detach(
                 sendShortcut(EditIllustrationsPage::show(this), &HomeCubit::processEditIllustrationsBatch));
         }},
        {"removeObjectsCard", &AppLocalizations::removeObjects, &AppLocalizations::removeObjectsDescription,
         "rim",
         [this] {
             detach(sendShortcut(RemoveObjectPage::show(this), &HomeCubit::processSceneGenerationBatch));
         }},
    };
    for (const Feature& feature : features) {
        // For "bg" this leads to assets/png/image_bg1.png and assets/png/image_bg2.png; for "swp"
        // to image_swp1.jpg and image_swp2.jpg in the same folder. Both pictures of a card thus
        // need the same extension.
        const QString stem = QStringLiteral("assets/png/image_") + QLatin1String(feature.pictures);
        // The clothes and the faces are photographs.
        const QString extension =
            qstrcmp(feature.pictures, "swp") == 0 || qstrcmp(feature.pictures, "emo") == 0
                ? QStringLiteral(".jpg")
                : QStringLiteral(".png");
        auto* card = new FeatureCard(QLatin1String(feature.objectName), feature.title, feature.description,
                                     {stem + u'1' + extension, stem + u'2' + extension}, feature.onTap, this);
        // The list only refers to the cards; they belong to this widget as its children.
        m_cards.append(card);
        column->addWidget(card);
        column->addSpacing(12);
    }
    column->addSpacing(150);
    // Takes up any height left over, so the rows stay packed at the top instead of being spread
    // apart.
    column->addStretch();
    // Runs last because it needs the labels created above, and gives them their first texts, fonts
    // and colours.
    applyTheme();
}

// Instantiated once per record type, and usable only within this source file because the
// definition is not in the header. The batch comes in as a member pointer, so the same waiting and
// checking serves all the shortcuts.
template <typename Record>
QCoro::Task<> EmptyImagineChatState::sendShortcut(QCoro::Task<std::optional<Record>> showing,
                                                  BatchOperation batch) {
    // The widget can be destroyed while the page is open. The QPointer then turns null, whereas a
    // bare this would dangle without notice.
    QPointer self(this);
    // Copied into the coroutine before the first suspension, so the cubit stays alive during the
    // batch even if this widget, and with it m_home, goes away meanwhile. After the wait the code
    // uses this copy and no member.
    std::shared_ptr<HomeCubit> home = m_home;
    const std::optional<Record> record = co_await std::move(showing);
    // Two cases end here without a request: the page closed without a record, or this state was
    // destroyed in the meantime.
    if (!record || !self) {
        co_return;
    }
    // The multiple-angles request names its prompts after the angles.
    if constexpr (requires { record->generateAnglePrompts(); }) {
        // The branch is chosen at compile time and the other one is discarded, so a record type
        // needs just one of the two prompt methods, but needs getAttachments in either case.
        co_await ((*home).*batch)(record->generateAnglePrompts(), record->getAttachments());
    } else {
        co_await ((*home).*batch)(record->generatePromptVariations(), record->getAttachments());
    }
}

// m_shortcutsHeading is the last label the constructor creates, so checking it alone proves that
// the others used here exist. If no localization scope is found, the labels stay unstyled until
// the next call.
void EmptyImagineChatState::applyTheme() {
    if (m_shortcutsHeading == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_title->setFont(EmptyStateFonts::title(this));
    m_title->setText(texts.imagineEmptyTitle());
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    // These two share a look: the light font with the text colour at 70 percent. Only
    // m_description also gets its wording from the localization, below the loop.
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
