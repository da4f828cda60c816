#pragma once

#include "data/models/community_post.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class AppLocalizations;
class FeedCubit;
class QWidget;

/// The texts of the overlays below, English unless a screen passes its own.
struct DiscoveryOverlayTexts {
    QString filters = QStringLiteral("Filters");
    QString reset = QStringLiteral("Reset");
    QString categories = QStringLiteral("Categories");
    QString hashtags = QStringLiteral("Hashtags");
    QString applyFilters = QStringLiteral("Apply Filters");
    QString report = QStringLiteral("Report");
    QString hide = QStringLiteral("Hide");
    QString blockUser = QStringLiteral("Block User");
    QString userBlocked = QStringLiteral("User blocked");
    QString reportPostTitle = QStringLiteral("Report Post");
    QString spam = QStringLiteral("Spam");
    QString inappropriate = QStringLiteral("Inappropriate Content");
    QString harassment = QStringLiteral("Harassment");
    QString other = QStringLiteral("Other");
    QString cancel = QStringLiteral("Cancel");
    QString reportDetailsTitle = QStringLiteral("Report Details");
    QString reportDetailsHint = QStringLiteral("Please specify the reason...");
    QString submit = QStringLiteral("Submit");
    QString reportSubmitted = QStringLiteral("Report submitted");
    QString reportFailed = QStringLiteral("Failed to submit report");
    QString somethingWentWrong = QStringLiteral("Something went wrong, please try again");
    /// The toast of a hide or block that failed, given the failure's text.
    std::function<QString(const QString&)> errorMessage = [](const QString& text) {
        return QStringLiteral("Error: ") + text;
    };

    /// The same texts in the language of `texts`.
    static DiscoveryOverlayTexts localized(const AppLocalizations& texts);
};

/// What the more-options sheet and the report dialogs do with a post; each reports a failure by throwing.
struct PostActions {
    std::function<QCoro::Task<>(QString postId)> hide;
    std::function<QCoro::Task<>(QString authorId)> block;
    std::function<QCoro::Task<>(QString postId, QString reason)> report;

    /// The actions of a list's feed holder, which drop the post or the author's posts from the list.
    static PostActions of(std::shared_ptr<FeedCubit> feed);
};

/// The overlays a list of posts opens over its feed: the filter sheet, the more-options sheet of a post
/// (report, hide, block) and the two report dialogs. Their texts are given, so every screen that shows
/// them can pass its own.
class DiscoveryOverlays {
public:
    using Texts = DiscoveryOverlayTexts;

    /// Opens the filter sheet on copies of the feed's selections; only "Apply Filters" hands them to the
    /// feed, which then loads afresh.
    static QCoro::Task<> showFilterSheet(QWidget* context, std::shared_ptr<FeedCubit> feed, Texts texts = {});
    /// Opens the sheet of `post` and does what its chosen row says once it has closed.
    static QCoro::Task<> showMoreOptions(QWidget* context, CommunityPost post,
                                         std::shared_ptr<FeedCubit> feed, Texts texts = {});
    static QCoro::Task<> showMoreOptions(QWidget* context, CommunityPost post, PostActions actions,
                                         Texts texts);
    /// Asks for a reason and files the report; "Other" asks for a written one.
    static QCoro::Task<> showReportDialog(QWidget* context, CommunityPost post, PostActions actions,
                                          Texts texts);

private:
    static QCoro::Task<> showOtherReasonDialog(QWidget* context, CommunityPost post, PostActions actions,
                                               Texts texts);
    static QCoro::Task<> submitReport(CommunityPost post, QString reason, PostActions actions, Texts texts);
};
