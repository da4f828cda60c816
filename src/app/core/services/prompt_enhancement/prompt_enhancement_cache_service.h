#pragma once

#include "core/services/prompt_enhancement/follow_up_question_model.h"
#include "core/services/prompt_enhancement/query_analysis_model.h"
#include "platform/time/timestamp.h"

#include <QHash>
#include <QList>
#include <QString>

/// The caches of prompt enhancement, keyed by text: query analyses and follow-up questions. Nothing
/// fills them yet.
class PromptEnhancementCacheService {
public:
    PromptEnhancementCacheService() = default;

    qsizetype analysisCount() const { return m_analyses.size(); }
    qsizetype questionListCount() const { return m_questions.size(); }

private:
    template <typename T>
    struct CacheEntry {
        T value;
        Timestamp storedAt;
    };

    QHash<QString, CacheEntry<QueryAnalysisModel>> m_analyses;
    QHash<QString, CacheEntry<QList<FollowUpQuestionModel>>> m_questions;
};
