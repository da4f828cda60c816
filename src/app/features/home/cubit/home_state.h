#pragma once

#include "core/enums/chat_mode.h"
#include "core/enums/zuno_status.h"
#include "data/models/ai_model_parameters.h"
#include "data/models/humanization_result.h"
#include "data/models/open_router_model_model.h"
#include "data/models/open_router_provider.h"
#include "data/models/output_modality.h"
#include "data/models/prompt_model.h"
#include "data/models/recipe.h"
#include "data/models/unified_chat_message_model.h"
#include "features/home/cubit/current_app_context_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

/// Everything the chat screen shows of the chat engine. A plain record: operations publish a changed
/// copy. The lists are implicitly shared, so a list that a copy did not touch compares by pointer.
struct HomeState {
    /// How loading the model catalogue went.
    ZunoStatus status = ZunoStatus::initial;
    QList<OpenRouterProvider> providers{};
    QList<OpenRouterModelModel> models{};
    QList<OpenRouterModelModel> favoriteModels{};
    /// The model a normal send goes to.
    std::optional<OpenRouterModelModel> selectedModel{};
    ChatMode chatMode = ChatMode::ask;
    std::optional<OpenRouterModelModel> selectedTextModel{};
    std::optional<OpenRouterModelModel> selectedImageModel{};
    std::optional<QList<OpenRouterModelModel>> cachedImageModels{};
    std::optional<QList<OpenRouterModelModel>> cachedAskModels{};
    /// The current chat's messages, oldest first.
    QList<UnifiedChatMessageModel> unifiedMessages{};
    /// The text of the last failure of a catalogue load or a text tool.
    QString error{};
    /// Set by the first send or by taking up a stored chat; none after clearing.
    std::optional<QString> chatId{};
    std::set<OutputModality> selectedModalityFilters{};
    bool showModelsBanner = true;
    bool isWebSearchEnabled = false;
    AIModelParameters modelParameters{};
    bool isParametersPortalVisible = false;
    bool isAttachmentPortalVisible = false;
    /// Saved snippets to send with the next prompt, in the order they were first chosen, each once.
    QStringList selectedSavedContextIds{};
    /// The enhance-prompt switch; no request depends on it and every send turns it off.
    bool isEnhancementEnabled = false;
    /// Stored trimmed; none when blank.
    std::optional<QString> systemMessage{};
    /// A remixed post's system prompt, waiting for the user to accept or dismiss it.
    std::optional<QString> pendingSystemPrompt{};
    QString searchQuery{};
    bool isBattleModeEnabled = false;
    bool showVotingOverlay = false;
    bool isSideBySideModeEnabled = false;
    std::optional<OpenRouterModelModel> sideBySideModelA{};
    std::optional<OpenRouterModelModel> sideBySideModelB{};
    /// Every send turns it off.
    bool isWebDeepResearchEnabled = false;
    /// The prompt library.
    QList<PromptModel> prompts{};
    bool isPromptsLoading = false;
    /// Sent with each prompt until cleared or captured again.
    std::optional<CurrentAppContextModel> currentAppContext{};
    /// Dictated text waiting for the input bar.
    std::optional<QString> voiceInputText{};
    /// Text waiting to be put into the input bar.
    std::optional<QString> prefilledInputText{};
    /// The recipe rebuilt from the last remixed community post.
    std::optional<Recipe> remixRecipe{};
    /// Asks the input bar to keep its text before dictated text arrives.
    bool shouldCommitInput = false;
    bool isTextEnhancementLoading = false;
    std::optional<QString> lastTextEnhancementOutput{};
    std::optional<HumanizationResult> lastHumanizationCheckResult{};

    /// The current mode's model list (the whole catalogue before the first load), favourites first, each
    /// group in the list's order.
    QList<OpenRouterModelModel> filteredModels() const;
    /// The current mode's model list (the whole catalogue before the first load), in the gateway's order.
    const QList<OpenRouterModelModel>& modeModels() const;

    bool operator==(const HomeState&) const = default;
};
