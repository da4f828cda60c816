#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <memory>

class PostDetailCubit;

/// One community post in full with its comments, a field to write one and the more-options sheet. The
/// page makes its own holder for `id` over the container's community repository and loads the post.
class PostDetailPage : public ZunoWidget {
    Q_OBJECT

public:
    explicit PostDetailPage(QString id, QWidget* parent = nullptr);
    ~PostDetailPage() override;

    PostDetailCubit& cubit() const { return *m_cubit; }

private:
    std::shared_ptr<PostDetailCubit> m_cubit;
};
