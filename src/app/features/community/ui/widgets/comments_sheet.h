#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <memory>

class PostDetailCubit;
class ZunoBottomSheet;

/// The comments of one post in a sheet from the bottom of the window, with a field to write one. The
/// sheet loads the post itself through its own holder, which goes with the sheet.
class CommentsSheet : public ZunoWidget {
    Q_OBJECT

public:
    /// The part of the window's height the sheet takes.
    static constexpr double kHeightFraction = 0.75;

    explicit CommentsSheet(QString postId, QWidget* parent = nullptr);
    ~CommentsSheet() override;

    /// Opens the sheet for `postId` over the window of `context`; null when `context` has no window.
    static ZunoBottomSheet* show(QWidget* context, const QString& postId);

    PostDetailCubit& cubit() const { return *m_cubit; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PostDetailCubit> m_cubit;
};
