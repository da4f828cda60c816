#pragma once

/// Runs prompt enhancement from analysis to the enhanced prompt; it offers no operation yet.
class PromptEnhancementService {
public:
    PromptEnhancementService() = default;
};
