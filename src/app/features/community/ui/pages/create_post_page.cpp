/*
 * Builds the page for writing a community post and passes the input to a CreatePostCubit. The
 * controls call the cubit, its stateChanged signal leads to render(), and render() brings the
 * widgets in line with the new state, so the input handlers leave the display alone. The view
 * keeps the privacy level, picture and status it last showed, which lets render() run often
 * without rebuilding the picture or repeating a toast. Page and view share the cubit, and the page
 * closes it on destruction. Navigation data becomes a starting post through postFromExtra(), which
 * yields none for what it cannot read.
 */
#include "features/community/ui/pages/create_post_page.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/create_post_cubit.h"
#include "features/community/ui/widgets/community_app_bar.h"
#include "l10n/app_localizations.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/failure_sentence.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_loading.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kComposerMargin = 16;
constexpr int kComposerPictureHeight = 200;
// Sets the height of the text field in applyTheme(); longer text scrolls inside it.
constexpr int kComposerMaxLines = 5;
constexpr int kComposerAvatarSize = 40;

// The generic person on a round plate before the privacy selector.
class ComposerAvatar : public ZunoWidget {
public:
    explicit ComposerAvatar(QWidget* parent) : ZunoWidget(parent) {
        setObjectName(QStringLiteral("createPostAvatar"));
        setFixedSize(kComposerAvatarSize, kComposerAvatarSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.surfaceVariant);
        painter.drawEllipse(rect());
        // The inset of 9 on each side leaves the glyph 22 of the plate's 40 pixels.
        ZunoGlyphs::paint(painter, ZunoGlyph::person, QRectF(rect()).adjusted(9, 9, -9, -9),
                          scheme.onSurfaceVariant);
    }
};

// The composer itself: the bar with Post, the privacy row, the text, the picture and the picture button.
class CreatePostView : public ZunoWidget {
public:
    // Wires the controls first, then fills in the handed-over prompt, and draws the state last.
    // canAttachPicture decides just the visibility of the picture button; a picture already in the
    // state is still shown by render().
    CreatePostView(std::shared_ptr<CreatePostCubit> cubit, bool canAttachPicture, QWidget* parent)
        : ZunoWidget(parent), m_cubit(std::move(cubit)) {
        setObjectName(QStringLiteral("createPostView"));
        const AppLocalizations& texts = kitTexts(this);

        m_postButton = new QPushButton(texts.postButton());
        m_postButton->setObjectName(QStringLiteral("postButton"));
        m_postButton->setFlat(true);
        m_postButton->setCursor(Qt::PointingHandCursor);
        connect(m_postButton, &QPushButton::clicked, this, [this] { detachSubmit(); });
        m_spinner = new ZunoLoading(16);
        m_spinner->setObjectName(QStringLiteral("createPostSpinner"));
        auto* actions = new QWidget;
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 0, 8, 0);
        actionRow->addWidget(m_postButton);
        actionRow->addWidget(m_spinner);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(kComposerMargin, kComposerMargin, kComposerMargin, kComposerMargin);
        column->setSpacing(12);

        auto* privacyRow = new QHBoxLayout;
        privacyRow->setSpacing(12);
        privacyRow->addWidget(new ComposerAvatar(body));
        m_privacy = new QComboBox(body);
        m_privacy->setObjectName(QStringLiteral("privacySelector"));
        m_privacy->addItem(texts.privacyWorld(), QStringLiteral("world"));
        m_privacy->addItem(texts.privacyBuddies(), QStringLiteral("buddies"));
        // activated comes from a choice by the user and not from setCurrentIndex(), so when
        // render() moves the selection the level is not sent back to the cubit.
        connect(m_privacy, &QComboBox::activated, this, [this](int index) {
            const QString level = m_privacy->itemData(index).toString();
            // An index without stored data gives an empty string, which must not reach the cubit
            // as a level.
            if (!level.isEmpty()) {
                m_cubit->setPrivacyLevel(level);
            }
        });
        privacyRow->addWidget(m_privacy);
        privacyRow->addStretch(1);
        column->addLayout(privacyRow);

        m_text = new QPlainTextEdit(body);
        m_text->setObjectName(QStringLiteral("createPostText"));
        m_text->setPlaceholderText(texts.createPostHint());
        m_text->setAccessibleName(texts.createPostHint());
        m_text->setFrameShape(QFrame::NoFrame);
        // The connection has to exist before the prompt is put in below, since that is how the
        // cubit learns of a text the user did not type.
        connect(m_text, &QPlainTextEdit::textChanged, this,
                [this] { m_cubit->textChanged(m_text->toPlainText()); });
        column->addWidget(m_text);

        // Starts empty and hidden; showPicture() fills it and shows it when the state has an image
        // path. Its fixed height keeps the row the same size whatever the picture's proportions.
        m_pictureFrame = new QWidget(body);
        m_pictureFrame->setObjectName(QStringLiteral("createPostPictureFrame"));
        m_pictureFrame->setFixedHeight(kComposerPictureHeight);
        auto* frameLayout = new QVBoxLayout(m_pictureFrame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        m_pictureFrame->hide();
        column->addWidget(m_pictureFrame);
        // Takes up the spare height, so the picture button stays at the bottom of the body.
        column->addStretch(1);

        auto* tools = new QHBoxLayout;
        ZunoIconButton::Options pick;
        pick.icon = ZunoGlyph::image;
        // Hands over no file or address: the cubit was given its picture address at construction,
        // and the page hides this button when that address is empty.
        pick.onPressed = [this] { m_cubit->imagePicked(); };
        auto* pictureButton = new ZunoIconButton(pick, body);
        pictureButton->setObjectName(QStringLiteral("pickPictureButton"));
        pictureButton->setAccessibleName(texts.uploadImage());
        pictureButton->setVisible(canAttachPicture);
        tools->addWidget(pictureButton);
        tools->addStretch(1);
        column->addLayout(tools);

        CommunityAppBar::frame(this, body, texts.createPostTitle(), {actions})
            ->setObjectName(QStringLiteral("createPostAppBar"));

        // A handed-over post without a prompt leaves the field empty with its hint showing.
        // Setting the text emits textChanged, so the cubit has judged the prompt before the first
        // render() reads isValid.
        if (const std::optional<CommunityPost>& source = m_cubit->source(); source && source->userPrompt) {
            m_text->setPlainText(*source->userPrompt);
        }
        // Using the view as context ends the connection with the view, which matters because the
        // page holds the same cubit. The signal reports later changes alone, hence the direct
        // render() for the state as it is now.
        connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(); });
        render();
    }

protected:
    void applyTheme() override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
        // Disabled text is the normal text colour at 38% opacity. It must be written as HexArgb
        // below, because the plain name() drops the alpha and would make it fully opaque.
        QColor disabledText = scheme.onSurface;
        disabledText.setAlphaF(0.38f);
        m_postButton->setFont(ZunoContextExtension::font(this, type.labelLarge.withWeight(QFont::Bold)));
        m_postButton->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; border: none; padding: 4px 12px; background: transparent; }"
                "QPushButton:disabled { color: %2; }")
                .arg(scheme.primary.name(), disabledText.name(QColor::HexArgb)));
        m_text->setFont(ZunoContextExtension::font(this, type.bodyLarge));
        m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                                  .arg(scheme.onSurface.name()));
        // Needs the font set above, as the height is counted in its lines: with a line spacing of
        // 24 the field is 24 * 5 + 12 = 132 pixels high.
        m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * kComposerMaxLines + 12);
        m_privacy->setFont(ZunoContextExtension::font(this, type.bodyMedium));
        m_privacy->setStyleSheet(
            QStringLiteral(
                "QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 14px; "
                "padding: 4px 12px; }"
                "QComboBox::drop-down { border: none; width: 20px; }"
                "QComboBox QAbstractItemView { color: %1; background: %2; "
                "selection-background-color: %4; }")
                .arg(scheme.onSurface.name(), scheme.surface.name(), scheme.outline.name(),
                     scheme.surfaceVariant.name()));
        ZunoWidget::applyTheme();
    }

private:
    // Reads the text at the moment of the click and lets the submission run on its own; its
    // outcome comes back as a state change that render() announces.
    void detachSubmit() { detach(m_cubit->submit(m_text->toPlainText())); }

    // Applies the whole state each time, but guards the selector, the picture and the messages by
    // comparing with what was shown last. The button and spinner swap places during a submission,
    // so Post cannot be pressed again while one is running.
    void render() {
        const CreatePostState& state = m_cubit->state();
        const bool submitting = state.status == CreatePostStatus::submitting;
        m_postButton->setVisible(!submitting);
        m_postButton->setEnabled(state.isValid);
        m_spinner->setVisible(submitting);
        if (m_shownPrivacy != state.privacyLevel) {
            m_shownPrivacy = state.privacyLevel;
            // findData() gives -1 for a level the selector does not list, and max() turns that
            // into index 0, the "world" entry. For "buddies" it gives 1.
            m_privacy->setCurrentIndex(std::max(0, m_privacy->findData(state.privacyLevel)));
        }
        if (m_shownPicture != state.imagePath) {
            m_shownPicture = state.imagePath;
            showPicture();
        }
        if (state.status != m_shownStatus) {
            // Recorded before acting, so another state change with the same status neither shows
            // the toast again nor pops a second page. A repeated failure is announced once a
            // different status has been rendered in between.
            m_shownStatus = state.status;
            if (state.status == CreatePostStatus::success) {
                GlobalMessageService::show(MessageType::success, kitTexts(this).postPublishedSuccess());
                // Without a router above the view the success toast still appears and the page
                // stays open.
                if (ZunoRouter* router = ZunoRouter::of(this)) {
                    router->pop();
                }
            } else if (state.status == CreatePostStatus::failure) {
                GlobalMessageService::show(MessageType::error,
                                           failureSentence(kitTexts(this), state.errorMessage));
            }
        }
    }

    // Replaces the picture rather than updating it. Deleting the old one also deletes its plate
    // and remove button, which are its children; clearing the pointer then keeps eventFilter()
    // from matching a picture that is gone when there is no new one.
    void showPicture() {
        delete m_picture;
        m_picture = nullptr;
        m_pictureFrame->setVisible(m_shownPicture.has_value());
        if (!m_shownPicture) {
            return;
        }
        ZunoImage::Options options;
        options.imageUrl = *m_shownPicture;
        options.radius = 8;
        options.borderWidth = 0;
        m_picture = new ZunoImage(options, m_pictureFrame);
        m_picture->setObjectName(QStringLiteral("createPostPicture"));
        m_pictureFrame->layout()->addWidget(m_picture);
        ZunoIconButton::Options remove;
        remove.icon = ZunoGlyph::close;
        remove.iconColor = QColor(Qt::white);
        remove.iconSize = 18;
        remove.padded = false;
        remove.onPressed = [this] { m_cubit->removeImage(); };
        // The plate is a child of the picture but in no layout, so it lies over the image and has
        // to be positioned by hand.
        auto* plate = new QWidget(m_picture);
        plate->setObjectName(QStringLiteral("removePicturePlate"));
        plate->setAttribute(Qt::WA_StyledBackground);
        plate->setStyleSheet(
            QStringLiteral("#removePicturePlate { background: rgba(0, 0, 0, 140); "
                           "border-radius: 15px; }"));
        plate->setFixedSize(30, 30);
        auto* button = new ZunoIconButton(remove, plate);
        button->setObjectName(QStringLiteral("removePictureButton"));
        auto* centre = new QHBoxLayout(plate);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(button, 0, Qt::AlignCenter);
        // Puts the plate 8 pixels from the top and right edges: on a picture 400 wide, x is 400 -
        // 30 - 8 = 362. The closure keeps pointers to this one picture and plate, so each new
        // picture has to store its own.
        auto place = [plate, picture = m_picture] { plate->move(picture->width() - plate->width() - 8, 8); };
        m_picture->installEventFilter(this);
        m_placeRemove = place;
        // Gives a first position from the width so far; the layout may still resize the picture,
        // and the event filter then places the plate again.
        place();
        plate->show();
    }

    // Keeps the remove plate in the corner as the picture changes width. It only watches: the
    // event goes on to the base class, so the picture still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_picture && event->type() == QEvent::Resize && m_placeRemove) {
            m_placeRemove();
        }
        return ZunoWidget::eventFilter(watched, event);
    }

    std::shared_ptr<CreatePostCubit> m_cubit;
    QPushButton* m_postButton = nullptr;
    ZunoLoading* m_spinner = nullptr;
    QComboBox* m_privacy = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWidget* m_pictureFrame = nullptr;
    ZunoImage* m_picture = nullptr;
    std::function<void()> m_placeRemove;
    // What render() last put on screen. The empty level and absent picture match a view with
    // nothing drawn, so the first render() shows whatever the state already holds.
    QString m_shownPrivacy;
    std::optional<QString> m_shownPicture;
    CreatePostStatus m_shownStatus = CreatePostStatus::initial;
};

}  // namespace

CreatePostPage::CreatePostPage(std::optional<CommunityPost> handedOver, QWidget* parent)
    : ZunoWidget(parent) {
    setObjectName(QStringLiteral("createPostPage"));
    const QString placeholder = AppConfig::current().value(ConfigKeys::kComposerPlaceholderImageUrl);
    // The same configured address serves as the cubit's picture and, by being empty or not,
    // decides whether the view offers the picture button.
    m_cubit = std::make_shared<CreatePostCubit>(serviceLocator().get<SupabaseCommunityRepository>(),
                                                placeholder, std::move(handedOver));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CreatePostView(m_cubit, !placeholder.isEmpty(), this));
}

// Closes the cubit while the view still exists, as child widgets are deleted later by the base
// destructor. The view's shared pointer keeps the closed object alive until then.
CreatePostPage::~CreatePostPage() {
    m_cubit->close();
}

std::optional<CommunityPost> CreatePostPage::postFromExtra(const QVariant& extra) {
    QJsonObject json;
    // Compares the exact type instead of asking for a conversion, so a string holding JSON text
    // counts as no post.
    if (extra.metaType() == QMetaType::fromType<QJsonObject>()) {
        json = extra.value<QJsonObject>();
    } else if (extra.metaType() == QMetaType::fromType<QVariantMap>()) {
        json = QJsonObject::fromVariantMap(extra.toMap());
    } else {
        return std::nullopt;
    }
    // Bad navigation data must not stop the page from opening: whatever fromJson() throws is
    // logged, and the caller gets the same answer as when nothing was handed over.
    try {
        return CommunityPost::fromJson(json);
    } catch (...) {
        logWarning(QStringLiteral("The composer ignored a handed-over post it cannot read: ") +
                   exceptionText(std::current_exception()));
        return std::nullopt;
    }
}
