/*
 * Has the analysis service summarise a link or text and publishes progress, failure and the active
 * contexts as ContextState. analyzeNewContext() does the waiting and only returns its result;
 * analyzeAndAddContext() builds on it and appends to the list. A change copies state(), alters the
 * copy and emits it. The holder may go during an await, so a QPointer is checked before members
 * are used again.
 */
#include "features/home/cubit/context_cubit.h"

#include "data/services/context_analysis_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include <QPointer>

ContextCubit::ContextCubit(std::shared_ptr<ContextAnalysisService> analysis, const Clock& clock,
                           QObject* parent)
    : Cubit(ContextState{}, parent), m_analysis(std::move(analysis)), m_clock(clock) {}

QCoro::Task<std::optional<ContextModel>> ContextCubit::analyzeNewContext(std::optional<QString> name,
                                                                         QString content, ContextType type) {
    QPointer self(this);
    publishAnalyzing(true);
    const bool isUrl = type == ContextType::url;
    // Kept here so that the service outlives its call even when this holder goes first.
    const std::shared_ptr<ContextAnalysisService> service = m_analysis;
    try {
        QCoro::Task<QString> analysis = service->analyzeContent(isUrl, content);
        const QString summary = co_await std::move(analysis);
        if (!self) {
            co_return std::nullopt;
        }
        // A name from the caller wins, even an empty one. Without a name a link becomes "URL Link"
        // and other types "Context Item".
        const QString contextName =
            name.value_or(isUrl ? QStringLiteral("URL Link") : QStringLiteral("Context Item"));
        const ContextModel context = ContextModel::create(content, contextName, summary, type, m_clock);
        publishAnalyzing(false);
        co_return context;
    } catch (...) {
        if (!self) {
            co_return std::nullopt;
        }
        const QString failure = exceptionText(std::current_exception());
        // The failure may quote the link, which is the user's own text.
        logWarning(QStringLiteral("ContextCubit: a context could not be analyzed"));
        logDebug(QStringLiteral("ContextCubit: Failed to analyze context: ") + failure);
        // The end of the analysis and its error go out in one emit, so a listener does not see the
        // first without the second.
        ContextState next = state();
        next.isAnalyzing = false;
        next.errorMessage = QStringLiteral("Failed to analyze context: ") + failure;
        safeEmit(std::move(next));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ContextModel>> ContextCubit::analyzeAndAddContext(std::optional<QString> name,
                                                                            QString content,
                                                                            ContextType type) {
    QPointer self(this);
    QCoro::Task<std::optional<ContextModel>> analysis =
        analyzeNewContext(std::move(name), std::move(content), type);
    std::optional<ContextModel> context = co_await std::move(analysis);
    // Without a context the analysis failed, with its error already published, or the holder went
    // during it; nothing is appended then.
    if (self && context) {
        addContext(*context);
    }
    co_return context;
}

void ContextCubit::addContext(const ContextModel& context) {
    ContextState next = state();
    next.activeContexts.append(context);
    safeEmit(std::move(next));
}

void ContextCubit::removeContext(const QString& contextId) {
    ContextState next = state();
    next.activeContexts.removeIf(
        [&contextId](const ContextModel& context) { return context.id == contextId; });
    safeEmit(std::move(next));
}

void ContextCubit::clearContexts() {
    ContextState next = state();
    next.activeContexts.clear();
    safeEmit(std::move(next));
}

void ContextCubit::publishAnalyzing(bool analyzing) {
    // Starts from the current state, so the contexts are kept, and so is the error of an earlier
    // analysis while a new one runs.
    ContextState next = state();
    next.isAnalyzing = analyzing;
    safeEmit(std::move(next));
}
