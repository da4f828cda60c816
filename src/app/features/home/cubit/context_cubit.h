#pragma once

#include "features/home/cubit/context_state.h"

#include "core/state/cubit.h"
#include "platform/time/clock.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class ContextAnalysisService;

/// Turns links, texts and files into summarised knowledge contexts and keeps the chat's active ones.
class ContextCubit : public Cubit<ContextState> {
    Q_OBJECT

public:
    explicit ContextCubit(std::shared_ptr<ContextAnalysisService> analysis,
                          const Clock& clock = Clock::system(), QObject* parent = nullptr);

    /// A new context of `content` with a model's summary, named `name` or after its kind; nothing when the
    /// analysis failed, which is published as the error message. Never throws.
    QCoro::Task<std::optional<ContextModel>> analyzeNewContext(std::optional<QString> name, QString content,
                                                               ContextType type);
    /// analyzeNewContext, then the context joins the active ones.
    QCoro::Task<std::optional<ContextModel>> analyzeAndAddContext(std::optional<QString> name,
                                                                  QString content, ContextType type);
    /// Appends `context`, also when one like it is active already.
    void addContext(const ContextModel& context);
    /// Removes every active context with `contextId`.
    void removeContext(const QString& contextId);
    void clearContexts();

private:
    void publishAnalyzing(bool analyzing);

    std::shared_ptr<ContextAnalysisService> m_analysis;
    const Clock& m_clock;
};
