// The text tools of the text-enhancement dialogs, run with the selected text model.
#include "features/home/cubit/home_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/services/text_enhancement_service.h"

#include <QPointer>

// Emits a loading state, awaits call with the selected text model's id, then lets publish write
// the result into a new copy of the state. A failure sets failureText as the error instead. Both
// callables are taken by value so the coroutine frame owns them and their captures while it is
// suspended.
template <typename Call, typename Publish>
QCoro::Task<> HomeCubit::runTextTool(QString failureName, QString failureText, bool clearsCheckResult,
                                     Call call, Publish publish) {
    QPointer self(this);
    {
        HomeState next = state();
        next.isTextEnhancementLoading = true;
        // Only the kind of result this run produces is cleared: a check keeps the last output
        // text, and the other tools keep the last check result.
        if (clearsCheckResult) {
            next.lastHumanizationCheckResult.reset();
        } else {
            next.lastTextEnhancementOutput.reset();
        }
        emit(std::move(next));
    }
    const std::optional<OpenRouterModelModel>& textModel = state().selectedTextModel;
    // Copied before the await, because the state that textModel refers to may be replaced while
    // the call runs. With no text model selected, the tool receives no id.
    const std::optional<QString> modelId = textModel ? textModel->id : std::nullopt;
    try {
        auto result = co_await call(modelId);
        if (!self) {
            co_return;
        }
        // A new copy is needed after the await, or changes published during the call would be
        // undone.
        HomeState next = state();
        next.isTextEnhancementLoading = false;
        publish(next, std::move(result));
        emit(std::move(next));
    } catch (...) {
        // The call can also throw after the cubit is gone, so the check is repeated before the
        // state is touched.
        if (!self) {
            co_return;
        }
        logError(QStringLiteral("HomeCubit: ") + failureName + QStringLiteral(" failed: ") +
                 exceptionText(std::current_exception()));
        HomeState next = state();
        // Cleared on this path too, otherwise the dialogs would stay in the loading state after a
        // failure.
        next.isTextEnhancementLoading = false;
        next.error = failureText;
        emit(std::move(next));
    }
}

namespace {

// Shared by the four tools that return text; the humanization check publishes a result of its own
// type.
void publishTextToolOutput(HomeState& next, QString output) {
    next.lastTextEnhancementOutput = std::move(output);
}

}  // namespace

// Plain functions handing everything to runTextTool, so no temporary lives inside a co_await.

QCoro::Task<> HomeCubit::performHumanizationCheck(QString text) {
    // The lambda holds its own copies of the service pointer and the text, so both outlive this
    // function, which returns as soon as the task is created. The other tools follow the same
    // pattern.
    std::shared_ptr<TextEnhancementService> tools = m_services.textEnhancement;
    return runTextTool(
        QStringLiteral("Humanization check"), QStringLiteral("Failed to check text. Please try again."), true,
        [tools, text](std::optional<QString> model) {
            return tools->checkHumanization(std::move(model), text);
        },
        [](HomeState& next, HumanizationResult result) {
            next.lastHumanizationCheckResult = std::move(result);
        });
}

QCoro::Task<> HomeCubit::performImprovement(QString text) {
    std::shared_ptr<TextEnhancementService> tools = m_services.textEnhancement;
    return runTextTool(
        QStringLiteral("Improvement"), QStringLiteral("Failed to improve text. Please try again."), false,
        [tools, text](std::optional<QString> model) { return tools->improve(std::move(model), text); },
        publishTextToolOutput);
}

QCoro::Task<> HomeCubit::performHumanization(PersonaModel persona, QString text) {
    std::shared_ptr<TextEnhancementService> tools = m_services.textEnhancement;
    return runTextTool(
        QStringLiteral("Humanization"), QStringLiteral("Failed to humanize text. Please try again."), false,
        [tools, persona, text](std::optional<QString> model) {
            return tools->humanize(std::move(model), persona, text);
        },
        publishTextToolOutput);
}

QCoro::Task<> HomeCubit::performShortening(QString text, ShortenType type) {
    std::shared_ptr<TextEnhancementService> tools = m_services.textEnhancement;
    return runTextTool(
        QStringLiteral("Shortening"), QStringLiteral("Failed to shorten text. Please try again."), false,
        [tools, text, type](std::optional<QString> model) {
            return tools->shorten(std::move(model), text, type);
        },
        publishTextToolOutput);
}

QCoro::Task<> HomeCubit::performSummarization(SummaryFormat format, SummaryLength length, QString text) {
    std::shared_ptr<TextEnhancementService> tools = m_services.textEnhancement;
    return runTextTool(
        QStringLiteral("Summarization"), QStringLiteral("Failed to summarize text. Please try again."), false,
        [tools, format, length, text](std::optional<QString> model) {
            return tools->summarize(format, length, std::move(model), text);
        },
        publishTextToolOutput);
}

// Does not stop a running tool or reset the loading flag, so a call still in progress publishes
// its result afterwards.
void HomeCubit::clearEnhancementResult() {
    HomeState next = state();
    next.lastTextEnhancementOutput.reset();
    next.lastHumanizationCheckResult.reset();
    emit(std::move(next));
}
