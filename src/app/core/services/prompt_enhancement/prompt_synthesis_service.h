#pragma once

/// Writes the enhanced prompt; it offers no operation yet.
class PromptSynthesisService {
public:
    PromptSynthesisService() = default;
};
