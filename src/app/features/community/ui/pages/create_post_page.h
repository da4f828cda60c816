#pragma once

#include "data/models/community_post.h"
#include "shared/widgets/zuno_widget.h"

#include <QVariant>

#include <memory>
#include <optional>

class CreatePostCubit;

/// The post composer's page: makes its own holder over the container's community repository and shows
/// the composer. A post handed over by a past chat starts the composer with its prompt.
class CreatePostPage : public ZunoWidget {
    Q_OBJECT

public:
    explicit CreatePostPage(std::optional<CommunityPost> handedOver = std::nullopt,
                            QWidget* parent = nullptr);
    ~CreatePostPage() override;

    /// The post a navigation's extra value holds (its JSON form); none for anything else.
    static std::optional<CommunityPost> postFromExtra(const QVariant& extra);

    CreatePostCubit& cubit() const { return *m_cubit; }

private:
    std::shared_ptr<CreatePostCubit> m_cubit;
};
