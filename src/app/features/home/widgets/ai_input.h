#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

class ActionButtonWidget;
class AIParametersPortal;
class AppContextChip;
class AttachmentOptionsPortal;
class AttachmentPreviewWidget;
class BattleModeSection;
class Clock;
class ContextCubit;
class FileAttachmentCubit;
class HomeCubit;
class PersonaCubit;
class QKeyEvent;
class QPlainTextEdit;
class QVariantAnimation;
class SavedSnippetChips;
class ScheduledCall;
class ScreenContextService;
class SendButtonWidget;
class SystemMessagePreviewWidget;
class ShowcaseScope;
class ShowcaseService;
class ZunoButton;
class ZunoTextField;
struct ContextModel;
struct FileAttachmentState;
struct HomeState;
struct PersonaModel;

/// The prompt box over the bottom of the chat: the row of controls, the pending attachments, the chosen
/// snippets and the system message, the prompt field and the send button. It sends the prompt in every
/// chat mode, handles its keys and the smart paste, takes dropped files, shows the engine's and the
/// attachments' failures, and introduces its controls once with a guided tour. The chat and its switches
/// live in the engine; the bar keeps only the prompt text and a few view flags.
class AIInput : public ZunoWidget {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<HomeCubit> home;
        std::shared_ptr<FileAttachmentCubit> attachments;
        /// The home page's personas and knowledge contexts, for the write-mode persona text; may be null.
        std::shared_ptr<PersonaCubit> personas;
        std::shared_ptr<ContextCubit> contexts;
        /// The debounce, the tour's delay and the toasts' times; the system clock when null.
        Clock* clock = nullptr;
    };

    static constexpr int kBaseHeight = 120;
    static constexpr int kSectionHeight = 120;
    static constexpr int kExpandedInset = 180;
    static constexpr int kHeightAnimationMs = 800;
    static constexpr int kDebounceMs = 200;
    static constexpr int kTourDelayMs = 1000;
    static constexpr int kTourSteps = 7;
    static constexpr char kTourScope[] = "home";

    AIInput(Dependencies dependencies, std::optional<QString> initialText = std::nullopt,
            QWidget* parent = nullptr);
    ~AIInput() override;

    /// Sends the field's text in the current mode, or says why it cannot.
    QCoro::Task<> handleSendMessage();
    /// The prompt field's key handling; true when the key was taken.
    bool handleKeyEvent(const QKeyEvent& event);
    /// Attaches the clipboard's files or image, else inserts its text.
    QCoro::Task<> handleClipboardPaste();
    /// Puts `text` in place of the selection, the caret after it.
    void handleTextPaste(const QString& text);
    /// Asks before clearing what the bar holds.
    QCoro::Task<> handleClearInput();
    /// Hands the local files among `urls` to the pending attachments.
    void handleDrop(const QList<QUrl>& urls);

    /// The write-mode text of `persona` and the active `contexts`; none when both are missing.
    static std::optional<QString> personaContextText(const std::optional<PersonaModel>& persona,
                                                     const QList<ContextModel>& contexts);

    QString text() const;
    void setText(const QString& text);
    ZunoTextField* promptField() const { return m_field; }
    QPlainTextEdit* editor() const;
    SendButtonWidget* sendButton() const { return m_send; }
    /// The height the bar grows or shrinks towards.
    int targetHeight() const;
    bool isExpanded() const { return m_expanded; }
    void toggleExpanded();
    bool isDragging() const { return m_dragging; }
    const QString& lastObservedText() const { return m_lastObservedText; }
    const QString& committedPrefix() const { return m_committedPrefix; }
    /// The controls of the tour's seven steps, in order.
    QList<QWidget*> tourAnchors() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControlRow(QWidget* row);
    void onHomeState();
    void handOver(const HomeState& state);
    void handleHomeCubitErrors(const HomeState& state);
    void onAttachmentState();
    void handleAttachmentErrors(const FileAttachmentState& state);
    void renderControls(const HomeState& state);
    void renderSections();
    void updateHeight();
    void clearInputAfterSend();
    void clearAllInput();
    void handleSendError(const std::exception_ptr& error, bool hadAttachments);
    QCoro::Task<QString> showClearConfirmationDialog(QString confirmLabel, QString message, QString title);
    QCoro::Task<> openModelSheet();
    /// Offers the tour once, a moment after the bar first shows.
    void scheduleTour();
    void startTour();
    void onTextChanged();
    void setDragging(bool dragging);
    void placeOverlays();
    void fitModelButton();
    Clock& clock() const;

    Dependencies m_deps;
    std::shared_ptr<ShowcaseService> m_showcase;
    std::shared_ptr<ScreenContextService> m_screenContext;
    ShowcaseScope* m_tourScope = nullptr;

    ZunoTextField* m_field = nullptr;
    SendButtonWidget* m_send = nullptr;
    ZunoButton* m_modelButton = nullptr;
    // The selected model's whole name; the button may show only its own part.
    QString m_modelName;
    /// The banners of battle, side by side and deep research, one of which may stand for the model button.
    QList<BattleModeSection*> m_banners;
    ActionButtonWidget* m_webSearch = nullptr;
    AttachmentOptionsPortal* m_attachPortal = nullptr;
    ActionButtonWidget* m_parameters = nullptr;
    AIParametersPortal* m_parametersPortal = nullptr;
    ActionButtonWidget* m_aiActions = nullptr;
    AppContextChip* m_contextChip = nullptr;
    ActionButtonWidget* m_clear = nullptr;
    ActionButtonWidget* m_expand = nullptr;
    AttachmentPreviewWidget* m_previews = nullptr;
    SavedSnippetChips* m_snippets = nullptr;
    SystemMessagePreviewWidget* m_systemMessage = nullptr;
    QWidget* m_dropOverlay = nullptr;
    QVariantAnimation* m_height = nullptr;

    bool m_expanded = false;
    bool m_dragging = false;
    /// Refuses a second send while the first is still on its way to the engine.
    bool m_sending = false;
    QString m_lastObservedText;
    QString m_committedPrefix;
    std::unique_ptr<ScheduledCall> m_debounce;
    std::unique_ptr<ScheduledCall> m_tourCall;
    bool m_inHandOver = false;
    bool m_handOverAgain = false;
    /// The engine's failures already shown, so each shows once.
    QString m_lastToastedErrorMessageId;
    /// What the attachment-driven part of the bar last showed.
    QList<AttachmentModel> m_shownAttachments;
    bool m_shownPicking = false;
    QStringList m_shownSnippetIds;
    std::optional<QString> m_shownSystemMessage;
};
