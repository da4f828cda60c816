/*
 * Shows the comments of one post in a bottom sheet and keeps them in step with a cubit. show()
 * creates the sheet, whose constructor makes the cubit, hands it to the content view and only then
 * starts the load. The view listens for state changes and rebuilds its body on each as a spinner,
 * a message or a scrolling list. Delete and like presses in a row go back to the same cubit. The
 * sheet and the view share ownership of the cubit, and the sheet closes it when it is destroyed.
 */
#include "features/community/ui/widgets/comments_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/post_detail_cubit.h"
#include "features/community/ui/widgets/comment_bar.h"
#include "features/community/ui/widgets/comment_item.h"
#include "features/community/ui/widgets/post_painting.h"
#include "l10n/app_localizations.h"
#include "shared/services/overlay_host.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kSheetGrey(0x9e, 0x9e, 0x9e);

// A speech bubble, the picture of a post nobody has commented on yet.
class EmptyCommentsBubble : public QWidget {
public:
    explicit EmptyCommentsBubble(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 4 on each side leaves a 56 by 56 bubble in the 64 by 64 widget, which gives
        // its smoothed edge some room.
        PostPainting::paintBubble(painter, QRectF(rect()).adjusted(4, 4, -4, -4), kSheetGrey);
    }
};

// The sheet's content: the title, the comments and the field to write one.
class CommentsSheetView : public ZunoWidget {
public:
    CommentsSheetView(std::shared_ptr<PostDetailCubit> cubit,
                      std::shared_ptr<SupabaseCommunityRepository> repository, QWidget* parent)
        : ZunoWidget(parent), m_cubit(std::move(cubit)), m_repository(std::move(repository)) {
        setObjectName(QStringLiteral("commentsSheetView"));
        const AppLocalizations& texts = kitTexts(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(8);

        m_handle = new QWidget(this);
        m_handle->setObjectName(QStringLiteral("commentsGrabHandle"));
        m_handle->setFixedSize(40, 4);
        m_handle->setAttribute(Qt::WA_StyledBackground);
        column->addWidget(m_handle, 0, Qt::AlignHCenter);
        m_title = new QLabel(texts.comments(), this);
        // Plain text keeps Qt from reading markup into the translated title.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setObjectName(QStringLiteral("commentsTitle"));
        column->addWidget(m_title, 0, Qt::AlignHCenter);
        auto* divider = new QFrame(this);
        divider->setObjectName(QStringLiteral("commentsDivider"));
        divider->setFixedHeight(1);
        divider->setAttribute(Qt::WA_StyledBackground);
        column->addWidget(divider);

        // Everything that depends on the cubit's state lives in this widget, so render() can empty
        // it without touching the title or the comment field.
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("commentsBody"));
        m_bodyLayout = new QVBoxLayout(m_body);
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_body, 1);

        // The field stands outside m_body, so text being typed survives a rebuild of the list.
        column->addWidget(new CommentBar(m_cubit, CommentBar::Field::growing, texts.addCommentHint(), this));

        // With the view as context object, Qt drops the connection when the view is destroyed. The
        // direct call below is still needed, because the state the cubit already has sends no
        // signal here.
        connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(); });
        render();
    }

protected:
    void applyTheme() override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
        m_title->setFont(ZunoContextExtension::font(this, type.titleLarge.withWeight(QFont::Bold)));
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name()));
        m_handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(kSheetGrey.name()));
        if (auto* divider = findChild<QFrame*>(QStringLiteral("commentsDivider"))) {
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant.name()));
        }
        // Messages come and go with render(), so they are looked up by object name instead of
        // being kept in a member that could dangle.
        for (QLabel* label : m_body->findChildren<QLabel*>(QStringLiteral("commentsMessage"))) {
            label->setFont(ZunoContextExtension::font(this, type.bodyLarge));
            label->setStyleSheet(QStringLiteral("color: %1;").arg(kSheetGrey.name()));
        }
        ZunoWidget::applyTheme();
    }

private:
    // Rebuilds the body from nothing for the cubit's present state. The checks run in order and
    // the first match wins: loading, failure, success without a post, no comments, then the list.
    void render() {
        // takeAt() hands over the layout item but not its widget, so both are deleted, the widget
        // first because the item leads to it. A stretch has no widget, and deleting null does
        // nothing.
        while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const PostDetailState& state = m_cubit->state();
        const AppLocalizations& texts = kitTexts(this);
        if (state.status == PostDetailStatus::loading) {
            auto* spinner = new ZunoLoading(std::nullopt, m_body);
            spinner->setObjectName(QStringLiteral("commentsSpinner"));
            m_bodyLayout->addWidget(spinner, 1, Qt::AlignCenter);
            return;
        }
        if (state.status == PostDetailStatus::failure) {
            showMessage(state.errorMessage.value_or(texts.errorLoadingComments()), false);
            return;
        }
        if (state.status == PostDetailStatus::success && !state.post) {
            showMessage(texts.postNotFound(), false);
            return;
        }
        // A missing post and a post without a comment list both become an empty list, which ends
        // in the message with the bubble.
        const QList<CommunityComment> comments =
            state.post ? state.post->comments.value_or(QList<CommunityComment>()) : QList<CommunityComment>();
        if (comments.isEmpty()) {
            showMessage(texts.noCommentsYet(), true);
            return;
        }
        auto* scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("commentsList"));
        // The list follows the viewport's width, so rows fit it and only vertical scrolling is
        // left.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        // The comments' texts take no focus, so the list takes it to scroll by keys.
        AccessibleControl::describeNamed(scroll, QAccessible::Pane, &AppLocalizations::comments);
        auto* list = new QWidget(scroll);
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const std::optional<BackendUser> user = m_repository->currentUser();
        for (const CommunityComment& comment : comments) {
            std::function<void()> onDelete;
            // Delete is offered only to the signed-in author of a comment that has an id.
            // Otherwise onDelete stays empty, and CommentItem gets no delete action.
            if (user && comment.user && comment.user->id == user->id && comment.id) {
                // The id is copied into the action, since `comment` refers into a list that is
                // gone once render() returns.
                onDelete = [this, id = *comment.id] { detach(m_cubit->deleteComment(id)); };
            }
            std::function<void()> onLike = [] {};
            if (comment.id) {
                onLike = [this, id = *comment.id] { detach(m_cubit->toggleCommentLike(id)); };
            }
            rows->addWidget(new CommentItem(
                comment, onDelete, [] {}, onLike, list));
        }
        // The stretch takes the spare height, so a few short comments stay at the top instead of
        // spreading out.
        rows->addStretch(1);
        scroll->setWidget(list);
        m_bodyLayout->addWidget(scroll, 1);
    }

    // Centres a message in the body between two equal stretches, with the bubble above it on
    // request. It expects render() to have emptied the body first.
    void showMessage(const QString& text, bool withBubble) {
        m_bodyLayout->addStretch(1);
        if (withBubble) {
            auto* bubble = new EmptyCommentsBubble(m_body);
            bubble->setObjectName(QStringLiteral("noCommentsIcon"));
            m_bodyLayout->addWidget(bubble, 0, Qt::AlignHCenter);
        }
        auto* label = new QLabel(text, m_body);
        // The text may be an error message from the state, so characters such as < must appear as
        // they are.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("commentsMessage"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(label);
        m_bodyLayout->addStretch(1);
        // The new label has no font or colour until applyTheme() finds it by its name.
        applyTheme();
    }

    std::shared_ptr<PostDetailCubit> m_cubit;
    std::shared_ptr<SupabaseCommunityRepository> m_repository;
    QWidget* m_handle = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};

}  // namespace

// The order matters: the view is connected to the cubit before loadPost() starts, so it sees the
// state changes of the load from the first one on.
CommentsSheet::CommentsSheet(QString postId, QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("commentsSheet"));
    std::shared_ptr<SupabaseCommunityRepository> repository =
        serviceLocator().get<SupabaseCommunityRepository>();
    // The cubit gets a copy of the repository pointer, because the view still needs it and takes
    // it by move below.
    m_cubit = std::make_shared<PostDetailCubit>(std::move(postId), repository);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommentsSheetView(m_cubit, std::move(repository), this));
    detach(m_cubit->loadPost());
}

// The child view is destroyed after this body has run, and its own shared pointer keeps the closed
// cubit alive until then.
CommentsSheet::~CommentsSheet() {
    m_cubit->close();
}

ZunoBottomSheet* CommentsSheet::show(QWidget* context, const QString& postId) {
    auto* sheet = new CommentsSheet(postId, overlayHost(context));
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("commentsBottomSheet");
    options.maxHeightFraction = kHeightFraction;
    options.transparent = true;
    // The handle is nested in the content view, and findChild() searches all levels. It exists by
    // now because the sheet's constructor builds the view.
    options.dragHandle = sheet->findChild<QWidget*>(QStringLiteral("commentsGrabHandle"));
    ZunoBottomSheet* shown = ZunoBottomSheet::show(context, sheet, options);
    // Without a shown sheet the content is still this function's to delete, which also closes its
    // cubit.
    if (!shown) {
        delete sheet;
    }
    return shown;
}

QSize CommentsSheet::sizeHint() const {
    // As tall as the sheet lets it be: the panel caps it at its share of the window.
    return {ZunoWidget::sizeHint().width(), QWIDGETSIZE_MAX};
}

void CommentsSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF box = rect();
    const double radius = ZunoBottomSheet::kRadius;
    // The shape reaches one radius below the widget, so its lower round corners are clipped away:
    // the top corners look round and the bottom edge straight.
    panel.addRoundedRect(box.adjusted(0, 0, 0, radius), radius, radius);
    painter.fillPath(panel, ZunoContextExtension::colorScheme(this).surface);
}
