#pragma once

#include "platform/time/clock.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class FileAttachmentCubit;
class HomeCubit;
class QLabel;
class QScrollArea;
class UrlLauncher;

/// What an empty Ask chat shows: the greeting, five shortcut chips into the input bar's features, the
/// prompt library's strip, the link to the how-to video and the guide to the input bar's actions.
class EmptyAskChatState : public ZunoWidget {
    Q_OBJECT

public:
    EmptyAskChatState(std::shared_ptr<HomeCubit> home, std::shared_ptr<FileAttachmentCubit> attachments,
                      QWidget* parent = nullptr, Clock& clock = Clock::system(),
                      UrlLauncher* launcher = nullptr);

    /// The five chips in their order.
    const QList<QWidget*>& shortcutChips() const { return m_chips; }
    /// Null when no how-to address is configured.
    QWidget* howToButton() const { return m_howTo; }

protected:
    void applyTheme() override;

private:
    QWidget* buildShortcuts(Clock& clock);
    QWidget* buildHowTo(UrlLauncher* launcher);

    std::shared_ptr<HomeCubit> m_home;
    std::shared_ptr<FileAttachmentCubit> m_attachments;
    QLabel* m_hello = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_shortcutsHeading = nullptr;
    QLabel* m_howToHeading = nullptr;
    QList<QWidget*> m_chips;
    QWidget* m_howTo = nullptr;
};
