#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class HomeCubit;
class QLabel;

/// What an empty Imagine chat shows: the introduction to image generation, the featured community posts,
/// the recipe button and the nine image-editing shortcuts. The recipe button opens the recipe flow; a
/// shortcut's card opens its sheet and sends the request it yields through the chat engine's batch of that
/// shortcut. The shortcuts whose sheets the app does not have yet are shown disabled.
class EmptyImagineChatState : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kPictureHeight = 340;
    static constexpr int kCardMaxHeight = 550;

    explicit EmptyImagineChatState(std::shared_ptr<HomeCubit> home, QWidget* parent = nullptr);

    QWidget* recipeButton() const { return m_recipe; }
    /// The nine shortcut cards in their order.
    const QList<QWidget*>& featureCards() const { return m_cards; }

protected:
    void applyTheme() override;

private:
    using BatchOperation = QCoro::Task<> (HomeCubit::*)(QStringList, QList<AttachmentModel>);

    /// Awaits the sheet and, when it yields a request while this state is still shown, its batch.
    template <typename Record>
    QCoro::Task<> sendShortcut(QCoro::Task<std::optional<Record>> showing, BatchOperation batch);

    std::shared_ptr<HomeCubit> m_home;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_recipeHeading = nullptr;
    QLabel* m_recipeText = nullptr;
    QLabel* m_shortcutsHeading = nullptr;
    QWidget* m_recipe = nullptr;
    QList<QWidget*> m_cards;
};
