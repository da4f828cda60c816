#pragma once

/// Writes follow-up questions about a prompt; it offers no operation yet.
class QuestionGenerationService {
public:
    QuestionGenerationService() = default;
};
