/*
 * Builds the card of a community post from the parts the post and the options allow: picture,
 * prompt and tags. The constructor lays them out once, and applyTheme() then colours the prompt
 * and builds the tag row, again on later calls. Holding the peek button flips one flag in the
 * card, and displayImageUrl() turns that flag into the URL for both the picture and the viewer.
 * Taps on the card run onTap, while taps on the picture open the viewer or run onTap, depending on
 * the options.
 */
#include "features/community/ui/widgets/post_card.h"

#include "core/errors/detached_task.h"
#include "features/community/ui/widgets/post_painting.h"
#include "features/community/ui/widgets/post_picture.h"
#include "features/community/ui/widgets/post_tags_row.h"
#include "features/community/ui/widgets/recipe_sentence.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/image_viewer_bottom_sheet.h"
#include "shared/widgets/kept_drawing.h"
#include "shared/widgets/label_text_color.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The small glass button on the picture: held down, it shows the recipe's source picture.
class PeekButton : public QWidget {
public:
    PeekButton(std::function<void(bool)> onHeld, QWidget* parent)
        : QWidget(parent), m_onHeld(std::move(onHeld)) {
        setObjectName(QStringLiteral("peekButton"));
        setFixedSize(PostCard::kPeekButtonSize, PostCard::kPeekButtonSize);
        setCursor(Qt::PointingHandCursor);
        // By the keyboard a press shows the source picture and the next one the post's own.
        AccessibleControl::describe(this, QAccessible::Button, [this] { hold(!m_held); }).checkedBy([this] {
            return m_held;
        });
        new LocalizationWatch(this,
                              [this] { setAccessibleName(AppLocalizations::of(this).peekSourcePicture()); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The key names the two looks of the button, which differ in how dark the face is.
        m_drawing.draw(painter, this, m_held ? QStringLiteral("held") : QStringLiteral("free"),
                       [this](QPainter& canvas) {
                           canvas.setRenderHint(QPainter::Antialiasing);
                           // The half pixel inset centres the 1 wide outline on whole pixels, so
                           // it is sharp and not cut off at the edge.
                           const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                           canvas.setPen(QPen(QColor(255, 255, 255, 90), 1));
                           canvas.setBrush(QColor(0, 0, 0, m_held ? 140 : 90));
                           canvas.drawEllipse(face);
                           const double glyph = width() * 0.5;
                           PostPainting::paintEye(canvas,
                                                  QRectF(face.center().x() - glyph / 2,
                                                         face.center().y() - glyph / 2, glyph, glyph),
                                                  Qt::white);
                       });
    }

    // The event is not passed to the base class, which would ignore it, so a press here does not
    // travel on to the picture and count as a tap there.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            hold(true);
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { hold(false); }
    // A button hidden while held may get no release, so hiding ends the hold and brings the post's
    // own picture back.
    void hideEvent(QHideEvent*) override { hold(false); }

private:
    // Press, release, hiding and the keyboard all come through here. Only a real change is passed
    // on, so a release after a hide has no further effect.
    void hold(bool held) {
        if (held != m_held) {
            m_held = held;
            update();
            m_onHeld(held);
            AccessibleControl::checkedChanged(this);
        }
    }

    std::function<void(bool)> m_onHeld;
    bool m_held = false;
    KeptDrawing m_drawing;
};

// A missing list counts the same as an empty one.
bool postHasTags(const CommunityPost& post) {
    return !post.topics.value_or(QStringList()).isEmpty() || !post.hashtags.value_or(QStringList()).isEmpty();
}

}  // namespace

PostCard::PostCard(CommunityPost post, Options options, QWidget* parent)
    : ZunoWidget(parent), m_post(std::move(post)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("postCard"));
    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_options.onTap(); });
        // A card reads as what its author wrote, one without words as the page it opens.
        new LocalizationWatch(this, [this] {
            // Blank text counts as none: a highlight of spaces with the prompt "Oak table" gives
            // the name "Oak table".
            const QString written = m_post.highlight.value_or(QString()).trimmed();
            const QString prompt = m_post.userPrompt.value_or(QString()).trimmed();
            setAccessibleName(!written.isEmpty()  ? written
                              : !prompt.isEmpty() ? prompt
                                                  : AppLocalizations::of(this).postDetailsTitle());
        });
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignTop);

    if (m_post.image) {
        PostPicture::Options picture;
        picture.radius = kPictureRadius;
        // Decoded at the size the picture shows in a card of that width, it needs no scaling to fit.
        picture.decodeBound =
            QSize(m_options.pictureWidth - 2 * kInset, m_options.height.value_or(kPictureHeight));
        // The viewer takes precedence over the card's own tap, and with neither the press does
        // nothing.
        picture.onTap = [this] {
            if (m_options.pictureOpensViewer) {
                openViewer();
            } else if (m_options.onTap) {
                m_options.onTap();
            }
        };
        m_picture = new PostPicture(picture, this);
        new LocalizationWatch(m_picture, [this] {
            const AppLocalizations& texts = AppLocalizations::of(this);
            m_picture->setAccessibleName(m_options.pictureOpensViewer ? texts.detailPriceImage()
                                                                      : texts.postDetailsTitle());
        });
        // The peek button is in no layout, so the card watches the picture's size to place it.
        m_picture->installEventFilter(this);
        // With a fixed card height the picture takes what the prompt and tags leave over, and may
        // shrink to nothing. Otherwise it has its set height and the card grows with its content.
        if (m_options.height) {
            m_picture->setMinimumHeight(0);
            m_picture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        } else {
            m_picture->setFixedHeight(kPictureHeight);
        }
        m_peek = new PeekButton([this](bool held) { setShowIngredientImage(held); }, m_picture);
        column->addWidget(m_picture, m_options.height ? 1 : 0);
        m_picture->setUrl(displayImageUrl());
    }

    // The block needs a highlight that is set, though it may be blank. With ingredients the user
    // prompt becomes a recipe sentence; without them a plain label shows the highlight, or the
    // user prompt when the highlight is blank.
    if (m_options.showPrompt && m_post.highlight) {
        const QList<Ingredient> ingredients = m_post.ingredients.value_or(QList<Ingredient>());
        if (!ingredients.isEmpty()) {
            m_prompt = new RecipeSentence(m_post.userPrompt.value_or(QString()), ingredients, this);
        } else {
            // What the author wrote in the composer stands before the prompt of the chat it shares.
            const QString written = m_post.highlight->trimmed().isEmpty()
                                        ? m_post.userPrompt.value_or(QString())
                                        : *m_post.highlight;
            m_promptText = new QLabel(written, this);
            m_promptText->setWordWrap(true);
            m_promptText->setTextFormat(Qt::PlainText);
            m_prompt = m_promptText;
        }
        m_prompt->setObjectName(QStringLiteral("postPrompt"));
        m_prompt->setContentsMargins(8, 0, 8, 0);
        column->addWidget(m_prompt);
    }
    if (m_options.showTags && postHasTags(m_post)) {
        // Filled in applyTheme, which knows the theme's colours.
        m_tags = new QWidget(this);
        m_tags->setObjectName(QStringLiteral("postTagsBlock"));
        auto* tagsLayout = new QVBoxLayout(m_tags);
        tagsLayout->setContentsMargins(8, 0, 8, 4);
        column->addWidget(m_tags);
    }
    if (m_prompt || m_tags) {
        // Text under the last line keeps clear of the panel's round corners.
        column->setContentsMargins(kInset, kInset, kInset, kTextBottomMargin);
    }
    if (m_options.height) {
        setFixedHeight(*m_options.height);
    }
    // This comes last because it styles the prompt label and fills the tags block, which must both
    // exist by now.
    applyTheme();
}

// The first picture or sketch whose value is a string decides. One held as bytes is passed over,
// so a sketch in bytes followed by images "a.png" and "b.png" gives "a.png". An empty string ends
// the search with no URL, even if a later ingredient has one.
std::optional<QString> PostCard::peekImageUrl(const CommunityPost& post) {
    for (const Ingredient& ingredient : post.ingredients.value_or(QList<Ingredient>())) {
        if ((ingredient.type == IngredientType::image || ingredient.type == IngredientType::sketch) &&
            ingredient.value.typeId() == QMetaType::QString) {
            const QString url = ingredient.value.toString();
            return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
        }
    }
    return std::nullopt;
}

// When the post has no source picture, holding the button falls through to the post's own image.
QString PostCard::displayImageUrl() const {
    if (m_showIngredientImage) {
        if (const std::optional<QString> peeked = peekImageUrl(m_post)) {
            return *peeked;
        }
    }
    return m_post.image.value_or(QString());
}

void PostCard::setShowIngredientImage(bool shown) {
    m_showIngredientImage = shown;
    // A post without an image has no picture widget, so only the flag changes.
    if (m_picture) {
        m_picture->setUrl(displayImageUrl());
    }
    update();
}

void PostCard::openViewer() {
    ImageViewerBottomSheet::Options viewer;
    // The viewer opens on what the card shows at that moment, so it is the source picture while
    // the peek is switched on.
    viewer.imageUrl = displayImageUrl();
    viewer.index = 0;
    viewer.total = 1;
    detach(ImageViewerBottomSheet::show(this, viewer));
}

void PostCard::applyTheme() {
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    if (m_promptText) {
        QFont font = ZunoContextExtension::font(this, theme.textTheme.titleLarge);
        font.setWeight(QFont::DemiBold);
        m_promptText->setFont(font);
        setLabelTextColor(m_promptText, theme.colorScheme.onSurface);
    }
    if (m_tags) {
        // Each tag carries its colour, so a theme change needs a new row. Topics come first and
        // hashtags get their sign here: topic "Lamps" and hashtag "oak" read "Lamps", "#oak".
        QList<PostTagsRow::Tag> tags;
        for (const QString& topic : m_post.topics.value_or(QStringList())) {
            tags.append({topic, theme.colorScheme.onSurface, true});
        }
        for (const QString& hashtag : m_post.hashtags.value_or(QStringList())) {
            tags.append({u'#' + hashtag, theme.colorScheme.primary, false});
        }
        QLayout* tagsLayout = m_tags->layout();
        // The old row must go first, or each theme change would stack another one in the block.
        while (QLayoutItem* old = tagsLayout->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        tagsLayout->addWidget(new PostTagsRow(tags, 8, 4, m_tags));
    }
    update();
}

void PostCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PostPainting::paintGlass(painter, this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
}

void PostCard::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the flag, so only a press that began with the left button can become
    // a tap.
    m_pressed = event->button() == Qt::LeftButton;
}

void PostCard::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the card cancels the tap. The flag is cleared before onTap runs, and
    // nothing in the card is touched after it.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_options.onTap) {
        m_options.onTap();
    }
}

bool PostCard::eventFilter(QObject* watched, QEvent* event) {
    // A resize can arrive before the peek button is made, hence the check for it. The button is
    // the picture's child, so the position counts from the picture's corner and keeps it one
    // margin from the right and bottom edges.
    if (watched == m_picture && event->type() == QEvent::Resize && m_peek) {
        m_peek->move(m_picture->width() - kPeekButtonSize - kPeekButtonMargin,
                     m_picture->height() - kPeekButtonSize - kPeekButtonMargin);
    }
    return ZunoWidget::eventFilter(watched, event);
}
