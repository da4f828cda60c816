/*
 * Opens the sheets and dialogs over the discovery feed and carries out what is chosen in them. The
 * filter sheet works on copies of the feed's selections and hands them back when they are applied.
 * The post options form a chain of coroutines: the sheet's answer leads to hiding, blocking or the
 * report dialog, whose answer leads to a report or first to a dialog for a written reason. Post,
 * actions and texts are passed along by value, so each step owns what it needs while it waits. An
 * answer that matches no choice ends the chain, and exceptions from the actions become error
 * messages.
 */
#include "features/discovery/widgets/discovery_overlays.h"

#include "data/services/backend_failure_text.h"
#include "features/community/logic/feed_cubit.h"
#include "l10n/app_localizations.h"
#include "shared/constants/discovery_category.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/wrap_layout.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_text_field.h"
#include "shared/widgets/zuno_widget.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr double kFilterSheetShare = 0.7;
constexpr int kFilterChipHeight = 32;
// These three are the results a row closes the sheet with, and showMoreOptions() compares against
// them.
const QString kReportAction = QStringLiteral("report");
const QString kHideAction = QStringLiteral("hide");
const QString kBlockAction = QStringLiteral("block");

// A filter chip: white with black text and a check mark while selected, dark grey with white text
// otherwise.
class FilterChip : public QWidget {
public:
    FilterChip(QString label, bool selected, std::function<void(bool)> onToggled, QWidget* parent)
        : QWidget(parent),
          m_label(std::move(label)),
          m_selected(selected),
          m_onToggled(std::move(onToggled)) {
        // Reads the member, since the parameter has been moved from by now.
        setObjectName(QStringLiteral("filterChip_") + m_label);
        setAccessibleName(m_label);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
        // Pressing the chip through accessibility runs the same toggle() as the mouse.
        AccessibleControl::describe(this, QAccessible::CheckBox, [this] { toggle(); }).checkedBy([this] {
            return m_selected;
        });
    }

    bool isSelected() const { return m_selected; }
    // Changes the look without calling m_onToggled, so a caller that sets a chip from outside has
    // to bring its own list in line. The width depends on the check mark, so the size is fixed
    // anew each time.
    void setSelected(bool selected) {
        m_selected = selected;
        setFixedSize(sizeHint());
        update();
        AccessibleControl::checkedChanged(this);
    }

    QSize sizeHint() const override {
        // A label 50 wide gives a chip of 78, or 98 with the check mark. The 28 hold the 14 before
        // the text and the 12 after it that paintEvent() uses, plus 2 to spare.
        return {QFontMetrics(chipFont()).horizontalAdvance(m_label) + 28 + (m_selected ? 20 : 0),
                kFilterChipHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? QColor(Qt::white) : QColor(0x42, 0x42, 0x42));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor ink = m_selected ? QColor(Qt::black) : QColor(Qt::white);
        int x = 14;
        if (m_selected) {
            ZunoGlyphs::paint(painter, ZunoGlyph::check, QRectF(x - 2, (height() - 16) / 2.0, 16, 16), ink);
            // Moves the text past the check mark by the same 20 that sizeHint() adds, so the label
            // has equal room in both looks.
            x += 20;
        }
        painter.setFont(chipFont());
        painter.setPen(ink);
        painter.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the chip calls the tap off.
        if (rect().contains(event->position().toPoint())) {
            toggle();
        }
    }

private:
    void toggle() {
        setSelected(!m_selected);
        // Called after the change, so the callback gets the new state.
        m_onToggled(m_selected);
    }

    // Used for measuring and for painting; if the two differed, the label could be cut off.
    QFont chipFont() const {
        QFont font = this->font();
        font.setPixelSize(13);
        return font;
    }

    QString m_label;
    bool m_selected;
    std::function<void(bool)> m_onToggled;
};

// The size and weight are set on a copy of the label's own font, which keeps its family. Plain
// text format shows any markup in a text as it is written.
QLabel* sheetHeading(const QString& text, int size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

// The filter sheet's content: black, rounded at the top, on copies of the feed's selections.
class FilterSheetContent : public QWidget {
public:
    // Builds the whole sheet once from the feed's state at this moment. Later changes to the feed
    // do not reach the open sheet.
    FilterSheetContent(std::shared_ptr<FeedCubit> feed, const DiscoveryOverlays::Texts& texts, int height)
        : m_feed(std::move(feed)),
          m_categories(m_feed->state().selectedCategories),
          m_hashtags(m_feed->state().selectedHashtags),
          m_height(height) {
        setObjectName(QStringLiteral("filterSheet"));
        setFixedHeight(height);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        auto* titleRow = new QHBoxLayout;
        QLabel* title = sheetHeading(texts.filters, 20, this);
        title->setObjectName(QStringLiteral("filterSheetTitle"));
        titleRow->addWidget(title, 1);
        ZunoButton::Options reset;
        reset.text = texts.reset;
        reset.style = ZunoButtonStyle::outlined;
        reset.height = 36;
        reset.color = Qt::white;
        // The sheet is black in both themes, so its caption is white in both.
        ZunoTextStyle caption;
        caption.weight = 600;
        caption.color = Qt::white;
        reset.textStyle = caption;
        // The sheet stays open after a reset; the feed learns of it only when the filters are
        // applied.
        reset.onPressed = [this] { resetSelections(); };
        auto* resetButton = new ZunoButton(reset, this);
        resetButton->setObjectName(QStringLiteral("filterResetButton"));
        titleRow->addWidget(resetButton);
        column->addLayout(titleRow);

        column->addWidget(sheetHeading(texts.categories, 16, this));
        auto* categories = new QWidget(this);
        categories->setObjectName(QStringLiteral("categoryChips"));
        auto* categoryRows = new WrapLayout(8, 8, categories);
        // A category is selected by its label, so the same string is the chip's text, the key in
        // the list and what the feed receives.
        for (DiscoveryCategory category : discoveryCategories()) {
            const QString label = discoveryCategoryLabel(category);
            m_chips.append(new FilterChip(
                label, m_categories.contains(label),
                [this, label](bool on) { toggle(m_categories, label, on); }, categories));
            categoryRows->addWidget(m_chips.last());
        }
        column->addWidget(categories);
        column->addWidget(sheetHeading(texts.hashtags, 16, this));
        auto* hashtags = new QWidget(this);
        hashtags->setObjectName(QStringLiteral("hashtagChips"));
        auto* hashtagRows = new WrapLayout(8, 8, hashtags);
        // The '#' is for show only: the list and the feed hold the bare tag.
        for (const QString& tag : m_feed->state().availableHashtags) {
            m_chips.append(new FilterChip(
                u'#' + tag, m_hashtags.contains(tag), [this, tag](bool on) { toggle(m_hashtags, tag, on); },
                hashtags));
            hashtagRows->addWidget(m_chips.last());
        }
        column->addWidget(hashtags);
        column->addStretch(1);
        ZunoButton::Options apply;
        apply.text = texts.applyFilters;
        apply.color = Qt::white;
        // The one place where the copies reach the feed. Closing the sheet in another way drops
        // them.
        apply.onPressed = [this] {
            m_feed->updateFilters(m_categories, m_hashtags);
            Sheets::finish(this, true);
        };
        auto* applyButton = new ZunoButton(apply, this);
        applyButton->setObjectName(QStringLiteral("applyFiltersButton"));
        column->addWidget(applyButton);
    }

    // The sheet is 70 % of the window whatever its chips need.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), m_height}; }
    int heightForWidth(int) const override { return m_height; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QRectF box(rect());
        painter.drawRoundedRect(box, 20, 20);
        // The rounded box curves all four corners; this second one, from 20 pixels down, squares
        // the lower two again.
        painter.drawRect(box.adjusted(0, 20, 0, 0));
    }

private:
    // Removing first keeps a value from standing in the list twice. Switching a chip off and on
    // again moves its value to the end.
    static void toggle(QStringList& selection, const QString& value, bool on) {
        selection.removeAll(value);
        if (on) {
            selection.append(value);
        }
    }

    // The lists are cleared by hand because setSelected() does not call back into toggle().
    void resetSelections() {
        m_categories.clear();
        m_hashtags.clear();
        for (FilterChip* chip : std::as_const(m_chips)) {
            chip->setSelected(false);
        }
    }

    // Declared ahead of the two lists on purpose: members are initialised in this order, and the
    // copies are read through m_feed once the parameter has been moved into it.
    std::shared_ptr<FeedCubit> m_feed;
    QStringList m_categories;
    QStringList m_hashtags;
    int m_height;
    // The chips of both groups, for the reset. They belong to their parent widgets, not to this
    // list.
    QList<FilterChip*> m_chips;
};

// One row of the more-options sheet: an icon and a title; a tap closes the sheet with the row's action.
class OptionRow : public ZunoWidget {
public:
    OptionRow(ZunoGlyph icon, QString title, QString action, QWidget* parent)
        : ZunoWidget(parent), m_icon(icon), m_title(std::move(title)), m_action(std::move(action)) {
        setObjectName(QStringLiteral("moreOptions_") + m_action);
        setAccessibleName(m_title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
        // Gives the sheet the same result as a tap in mouseReleaseEvent().
        AccessibleControl::describe(this, QAccessible::MenuItem, [this] { Sheets::finish(this, m_action); });
    }

    const QString& title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ZunoGlyphs::paint(painter, m_icon, QRectF(20, (height() - 24) / 2.0, 24, 24),
                          theme.colorScheme.onSurface);
        painter.setFont(ZunoContextExtension::font(this, theme.textTheme.bodyLarge));
        painter.setPen(theme.colorScheme.onSurface);
        // The text starts at 64, which is 20 before the icon, 24 for it and 20 after it; the width
        // less 80 leaves 16 free at the right.
        painter.drawText(QRect(64, 0, width() - 80, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) {
            Sheets::finish(this, m_action);
        }
    }

private:
    ZunoGlyph m_icon;
    QString m_title;
    QString m_action;
};

// The reason rows of the report dialog; a tap closes the dialog with the reason's id.
class ReasonRow : public QLabel {
public:
    ReasonRow(const QString& text, const QString& id, ZunoModalDialog* dialog)
        : QLabel(text), m_id(id), m_dialog(dialog) {
        setTextFormat(Qt::PlainText);
        setObjectName(QStringLiteral("reportReason_") + id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setContentsMargins(8, 0, 8, 0);
        setAccessibleName(text);
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            if (m_dialog) {
                m_dialog->finish(m_id);
            }
        });
    }

protected:
    bool event(QEvent* event) override {
        // Coloured as the dialog's own texts, once it stands in the window's theme and again with it.
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::ParentChange || type == ZunoThemeChangeEvent::type()) {
            const ZunoThemeData& theme = ZunoContextExtension::theme(this);
            styleLabel(this, ZunoContextExtension::font(this, theme.textTheme.bodyLarge),
                       theme.colorScheme.onSurface);
        }
        // The event goes on to the label in every case, since the styling only adds to its
        // handling.
        return QLabel::event(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && m_dialog) {
            m_dialog->finish(m_id);
        }
    }

private:
    QString m_id;
    // Turns null when the dialog is destroyed, so a late tap or key press finds nothing to finish.
    QPointer<ZunoModalDialog> m_dialog;
};

// Shows the failure's own text inside the localized error sentence if there is one to show, and
// the general sentence otherwise.
void showFailure(const DiscoveryOverlays::Texts& texts, const std::exception_ptr& failure) {
    const std::optional<QString> shown =
        BackendFailureText::shown(failure, QStringLiteral("Error changing the feed"));
    GlobalMessageService::show(MessageType::error,
                               shown ? texts.errorMessage(*shown) : texts.somethingWentWrong);
}

}  // namespace

QCoro::Task<> DiscoveryOverlays::showFilterSheet(QWidget* context, std::shared_ptr<FeedCubit> feed,
                                                 Texts texts) {
    // Taken once on opening: a window 800 high gives a sheet of 560, and resizing the window later
    // does not change it.
    const int height = static_cast<int>(context->window()->height() * kFilterSheetShare);
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("discoveryFilterSheet");
    // Above the sheet's own 70 %, so this limit does not cut into the content.
    options.maxHeightFraction = 0.95;
    // The content paints its own black box with rounded top corners, and a background behind it
    // would fill those corners.
    options.transparent = true;
    co_await Sheets::show(context, new FilterSheetContent(std::move(feed), texts, height), options);
}

DiscoveryOverlayTexts DiscoveryOverlayTexts::localized(const AppLocalizations& texts) {
    DiscoveryOverlayTexts shown;
    shown.report = texts.reportAction();
    shown.hide = texts.hideAction();
    shown.blockUser = texts.blockUserAction();
    shown.userBlocked = texts.userBlockedSuccess();
    shown.reportPostTitle = texts.reportPostTitle();
    shown.spam = texts.reportReasonSpam();
    shown.inappropriate = texts.reportReasonInappropriate();
    shown.harassment = texts.reportReasonHarassment();
    shown.other = texts.reportReasonOther();
    shown.cancel = texts.cancel();
    shown.reportDetailsTitle = texts.reportDetailsTitle();
    shown.reportDetailsHint = texts.reportDetailsHint();
    shown.submit = texts.submitButton();
    shown.reportSubmitted = texts.reportSubmittedSuccess();
    shown.reportFailed = texts.reportSubmitFailed();
    shown.somethingWentWrong = texts.somethingWentWrong();
    // The sentence is fetched with the mark %1 in place of the text, which arg() fills in later:
    // "Error: %1" with "offline" would give "Error: offline". The function holds the finished
    // pattern, not the reference to the localizations, so it can outlive them.
    shown.errorMessage = [pattern = texts.errorMessage(QStringLiteral("%1"))](const QString& text) {
        return pattern.arg(text);
    };
    return shown;
}

// Each function holds its own share of the feed, which therefore lives as long as the actions do.
// They return the feed's task unawaited, so the caller waits for it and catches what it throws.
PostActions PostActions::of(std::shared_ptr<FeedCubit> feed) {
    return {
        .hide = [feed](QString postId) { return feed->hidePost(std::move(postId)); },
        .block = [feed](QString authorId) { return feed->blockUser(std::move(authorId)); },
        .report = [feed](QString postId,
                         QString reason) { return feed->reportPost(std::move(postId), std::move(reason)); }};
}

// Wraps the feed as actions and leaves the rest to the overload below, which does not depend on a
// feed.
QCoro::Task<> DiscoveryOverlays::showMoreOptions(QWidget* context, CommunityPost post,
                                                 std::shared_ptr<FeedCubit> feed, Texts texts) {
    co_await showMoreOptions(context, std::move(post), PostActions::of(std::move(feed)), std::move(texts));
}

QCoro::Task<> DiscoveryOverlays::showMoreOptions(QWidget* context, CommunityPost post, PostActions actions,
                                                 Texts texts) {
    // The widget can be destroyed while the sheet is open; the guard is then null and no further
    // dialog is opened on it.
    QPointer<QWidget> guard(context);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("moreOptionsSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    column->addWidget(new OptionRow(ZunoGlyph::errorOutline, texts.report, kReportAction, content));
    column->addWidget(new OptionRow(ZunoGlyph::eye, texts.hide, kHideAction, content));
    column->addWidget(new OptionRow(ZunoGlyph::person, texts.blockUser, kBlockAction, content));
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("postMoreOptionsSheet");
    // A result that is not one of the three actions matches no branch below, so nothing happens.
    const QString chosen = (co_await Sheets::show(context, content, options)).toString();
    if (chosen == kReportAction) {
        if (guard) {
            // Stands outside the try block, as submitReport() reports its own failures.
            co_await showReportDialog(guard, std::move(post), std::move(actions), std::move(texts));
        }
        co_return;
    }
    try {
        // A post without an id, or below without a user id, is passed over without a message.
        // Hiding shows no success message, while blocking confirms itself.
        if (chosen == kHideAction && post.id) {
            co_await actions.hide(*post.id);
        } else if (chosen == kBlockAction && post.user && post.user->id) {
            co_await actions.block(*post.user->id);
            GlobalMessageService::show(MessageType::success, texts.userBlocked);
        }
    } catch (...) {
        // Catches failures of hiding and blocking alike. A handler cannot contain co_await, so it
        // does no more than show the message.
        showFailure(texts, std::current_exception());
    }
}

// Asks for the reason of a report. A tapped row finishes the dialog with its id, the button with
// "cancel".
QCoro::Task<> DiscoveryOverlays::showReportDialog(QWidget* context, CommunityPost post, PostActions actions,
                                                  Texts texts) {
    QPointer<QWidget> guard(context);
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("reportPostDialog");
    options.iconRole = QStringLiteral("report");
    options.title = texts.reportPostTitle;
    options.actions = {ZunoAlertDialog::Action(QStringLiteral("cancel"), texts.cancel)};
    auto* dialog = new ZunoAlertDialog(options);
    // The ids are fixed and the texts localized. Rows and lookup both read this list, so a new
    // reason is added here once; only "other" has a path of its own.
    const QList<std::pair<QString, QString>> reasons{
        {QStringLiteral("spam"), texts.spam},
        {QStringLiteral("inappropriate"), texts.inappropriate},
        {QStringLiteral("harassment"), texts.harassment},
        {QStringLiteral("other"), texts.other},
    };
    for (const auto& [id, text] : reasons) {
        dialog->addWidget(new ReasonRow(text, id, dialog));
    }
    const QString answer = co_await Dialogs::show(context, dialog);
    // This reason still has to be written, so it returns before the loop, which would otherwise
    // find "other" in the list and send its caption.
    if (answer == QStringLiteral("other")) {
        if (guard) {
            co_await showOtherReasonDialog(guard, std::move(post), std::move(actions), std::move(texts));
        }
        co_return;
    }
    for (const auto& [id, text] : reasons) {
        if (id == answer) {
            // The report carries the localized text of the reason, not its id. "cancel" equals no
            // id and leaves the loop without a report.
            co_await submitReport(std::move(post), text, std::move(actions), std::move(texts));
            co_return;
        }
    }
}

QCoro::Task<> DiscoveryOverlays::showOtherReasonDialog(QWidget* context, CommunityPost post,
                                                       PostActions actions, Texts texts) {
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("reportDetailsDialog");
    options.iconRole = QStringLiteral("report");
    options.title = texts.reportDetailsTitle;
    auto* dialog = new ZunoAlertDialog(options);
    ZunoTextField::Options field;
    field.hintText = texts.reportDetailsHint;
    field.maxLines = 3;
    auto* reason = new ZunoTextField(field);
    reason->setObjectName(QStringLiteral("reportDetailsField"));
    dialog->addWidget(reason);
    // Submit stays open on a blank reason, so the dialog has its own buttons instead of the alert's.
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 8, 0, 0);
    ZunoButton::Options cancel;
    cancel.text = texts.cancel;
    cancel.style = ZunoButtonStyle::outlined;
    cancel.height = 44;
    // The buttons reach the dialog through this guard, so a press after its destruction does
    // nothing.
    QPointer<ZunoAlertDialog> shown(dialog);
    cancel.onPressed = [shown] {
        if (shown) {
            shown->finish(QStringLiteral("cancel"));
        }
    };
    auto* cancelButton = new ZunoButton(cancel, buttons);
    cancelButton->setObjectName(QStringLiteral("reportDetailsCancel"));
    ZunoButton::Options submit;
    submit.text = texts.submit;
    submit.height = 44;
    // Lives in the coroutine's frame, which is kept while the function is suspended at
    // Dialogs::show(). That is why the button may write to it by reference, and why the text can
    // be read after the dialog has finished.
    QString written;
    submit.onPressed = [shown, reason, &written] {
        // The guard is tested before the field is read, because the field is part of the dialog. A
        // reason of spaces alone trims to nothing and leaves the dialog open.
        if (shown && !reason->text().trimmed().isEmpty()) {
            // Stored before finish(), as the waiting code reads it once the answer is there.
            written = reason->text().trimmed();
            shown->finish(QStringLiteral("submit"));
        }
    };
    auto* submitButton = new ZunoButton(submit, buttons);
    submitButton->setObjectName(QStringLiteral("reportDetailsSubmit"));
    row->addWidget(cancelButton, 1);
    row->addWidget(submitButton, 1);
    dialog->addWidget(buttons);
    const QString answer = co_await Dialogs::show(context, dialog);
    // Both must hold: "cancel" or another answer sends nothing, even if a text was typed.
    if (answer == QStringLiteral("submit") && !written.isEmpty()) {
        co_await submitReport(std::move(post), written, std::move(actions), std::move(texts));
    }
}

// The common end of both report paths, with either a listed reason's text or the written one.
// Success and failure are both shown as a message, so callers have nothing to catch from the
// report itself.
QCoro::Task<> DiscoveryOverlays::submitReport(CommunityPost post, QString reason, PostActions actions,
                                              Texts texts) {
    // Without an id there is nothing to report, and the function ends without a message.
    if (!post.id) {
        co_return;
    }
    try {
        co_await actions.report(*post.id, reason);
        GlobalMessageService::show(MessageType::success, texts.reportSubmitted);
    } catch (...) {
        // With a text to show, the message reads as the failure sentence, a colon and that text;
        // without one the sentence stands alone.
        const std::optional<QString> shown =
            BackendFailureText::shown(std::current_exception(), QStringLiteral("Error submitting report"));
        GlobalMessageService::show(
            MessageType::error,
            shown ? texts.reportFailed + QStringLiteral(": ") + *shown : texts.reportFailed);
    }
}
