// Image-shortcut batches: the presets' prompt variations sent as image requests, all in flight at once.
#include "features/home/cubit/home_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/services/inline_image_encoder.h"
#include "data/services/open_router_service.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

/// What sets the members of the batch family apart: the texts they show and log.
struct ImageBatchTexts {
    // Shown as the sender of the request message that opens the batch in the chat.
    const char* senderName;
    /// The loading text for a single variation; null when the counted form is shown for one as well.
    const char* singleLoadingText;
    /// The loading text, %1 standing for the number of variations.
    const char* countedLoadingText;
    // Follows the count in the answer's text, as in "Generated 2/3 scene variation(s)", so it
    // needs no space at either end.
    const char* resultNoun;
    // Must end with "All " because runImageBatch appends the count, giving for instance "Failed to
    // replace element. All 3 attempt(s) failed. Please try again."
    const char* allFailedOpening;
    // Stands before the exception text in the chat when the batch as a whole fails, not when
    // single variations do.
    const char* failureText;
    // Used in the log only. The variation's number, counted from one, is appended directly, hence
    // the space at the end.
    const char* variationLabel;
    const char* summaryLabel;
    // Logged when the batch itself throws, whereas the next field is for a single request that
    // throws while the others go on.
    const char* batchFailureLog;
    const char* requestFailureLog;
    /// Whether a variation without any answer is logged.
    bool logsMissingResponse;
};

namespace {

// The one model for all batch requests. The same id is looked up again when the exchange is saved,
// so the saved model matches the one that was asked.
constexpr char kBatchImageModelId[] = "google/gemini-2.5-flash-image";

// The tables must have static storage: runImageBatch and requestBatchVariation take them by
// reference and still read them after being suspended. Their values are matched to the fields by
// position, so a field added to the struct has to be added at the same place in each table.
constexpr ImageBatchTexts kSceneGenerationTexts{
    "Scene Generation Request",
    "Generating scene composition...",
    "Generating %1 scene variations...",
    "scene variation(s)",
    "Failed to generate scene variations. All ",
    "Error generating scenes: ",
    "Variation ",
    "Scene generation: ",
    "Scene generation batch failed: ",
    "Failed to generate variation: ",
    true,
};
// Without a single form, one variation reads "Generating 1 illustration edit variation(s)...".
constexpr ImageBatchTexts kEditIllustrationsTexts{
    "Edit Illustration Request",
    nullptr,
    "Generating %1 illustration edit variation(s)...",
    "illustration edit variation(s)",
    "Failed to generate illustration edit variations. All ",
    "Error editing illustrations: ",
    "Edit illustration variation ",
    "Edit illustrations: ",
    "Edit illustrations batch failed: ",
    "Failed to generate illustration edit variation: ",
    true,
};
constexpr ImageBatchTexts kIllustrationColorChangeTexts{
    "Color Change Request",
    nullptr,
    "Generating %1 color variation(s)...",
    "color variation(s)",
    "Failed to generate color variations. All ",
    "Error changing illustration colors: ",
    "Color variation ",
    "Color change: ",
    "Color change batch failed: ",
    "Failed to generate color variation: ",
    true,
};
constexpr ImageBatchTexts kFacialExpressionTexts{
    "Expression Change Request",
    nullptr,
    "Generating %1 expression variation(s)...",
    "expression variation(s)",
    "Failed to generate expression variations. All ",
    "Error changing expressions: ",
    "Expression variation ",
    "Expression change: ",
    "Expression change batch failed: ",
    "Failed to generate expression variation: ",
    true,
};
// The only table that turns off logsMissingResponse. A failed request is still counted and still
// logged by requestBatchVariation; only the additional line with the variation's number is
// dropped.
constexpr ImageBatchTexts kClothesSwapTexts{
    "Clothes Swap Request",
    nullptr,
    "Generating %1 clothes swap variations...",
    "clothes swap variation(s)",
    "Failed to generate clothes swap variations. All ",
    "Error generating clothes swap: ",
    "Clothes swap variation ",
    "Clothes swap: ",
    "Clothes swap batch failed: ",
    "Failed to generate clothes swap variation: ",
    false,
};
// One variation shows "Replacing element in image...", while three show "Generating 3 element
// replacement variations...".
constexpr ImageBatchTexts kReplaceElementTexts{
    "Replace Element Request",
    "Replacing element in image...",
    "Generating %1 element replacement variations...",
    "element replacement variation(s)",
    "Failed to replace element. All ",
    "Error replacing element: ",
    "Variation ",
    "Replace element: ",
    "Replace element batch failed: ",
    "Failed to generate variation: ",
    true,
};

// The single form also applies to a count of zero, provided the table has one. The counted form
// must contain %1, or the number would be lost.
QString batchLoadingText(const ImageBatchTexts& texts, qsizetype variationCount) {
    if (texts.singleLoadingText && variationCount < 2) {
        return QString::fromUtf8(texts.singleLoadingText);
    }
    return QString::fromUtf8(texts.countedLoadingText).arg(variationCount);
}

// Builds the text of the request message in the chat; the model receives each variation separately
// and without this numbering. For "a" and "b" the text is "Variation 1:" above a, a dividing line,
// then "Variation 2:" above b. The number is filled in before the variation is appended, so
// percent signs in the variation stay as they are.
QString batchRequestContent(const QStringList& variations) {
    QStringList numbered;
    for (qsizetype i = 0; i < variations.size(); ++i) {
        numbered.append(QStringLiteral("Variation %1:\n").arg(i + 1) + variations.at(i));
    }
    return numbered.join(QStringLiteral("\n\n---\n\n"));
}

// The variation's text, with one image part per picture that has inline data.
OpenRouterMessageModel batchVariationMessage(const QString& variation,
                                             const QList<AttachmentModel>& attachments) {
    QList<OpenRouterContentPart> parts{OpenRouterTextContentModel{QStringLiteral("text"), variation}};
    for (const AttachmentModel& attachment : attachments) {
        // A picture known only by a path or a cloud address is passed over, because the request
        // can carry only inline data.
        if (attachment.type != AttachmentType::image || !attachment.base64Data ||
            attachment.base64Data->isEmpty()) {
            continue;
        }
        const QString& data = *attachment.base64Data;
        OpenRouterImageContentModel image;
        // Base64 has no comma in its alphabet, so a comma means that the data is already a
        // complete data URL. Bare Base64 gets its prefix from the attachment's MIME type, for
        // example "data:image/png;base64,".
        image.imageUrl.url = data.contains(u',') ? data
                                                 : QStringLiteral("data:") + attachment.mimeType +
                                                       QStringLiteral(";base64,") + data;
        image.imageUrl.detail = QStringLiteral("auto");
        parts.append(image);
    }
    // Only the text part is left when no picture qualified, and the message is then sent as plain
    // text instead of a list with one part.
    if (parts.size() == 1) {
        return OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, variation);
    }
    return OpenRouterMessageModel::fromParts(OpenRouterMessageRoleEnum::user, parts);
}

// The pictures scaled down and re-encoded, one after the other off the UI thread, so that every request of
// the batch shares one small copy of each; a picture that cannot be decoded travels as it came.
QFuture<QList<AttachmentModel>> inlinePictures(QList<AttachmentModel> attachments) {
    // The task owns its list, and changing an element detaches it from the caller's copy. The
    // attachments shown in the chat therefore keep their original data while only the sent copies
    // shrink.
    return QtConcurrent::run([attachments = std::move(attachments)]() mutable {
        for (AttachmentModel& attachment : attachments) {
            if (attachment.type != AttachmentType::image || !attachment.hasBase64Data()) {
                continue;
            }
            if (std::optional<QString> encoded = InlineImageEncoder::encode(*attachment.base64Data)) {
                attachment.base64Data = std::move(*encoded);
            }
        }
        return attachments;
    });
}

// Looks at the first choice only. A missing choice, a missing message and an empty list of images
// all give no value, so a returned list holds at least one image. runImageBatch relies on this: it
// has images exactly when at least one variation succeeded.
std::optional<QList<OpenRouterImageModel>> answeredImages(const OpenRouterCompletionResponseModel& response) {
    if (!response.choices || response.choices->isEmpty()) {
        return std::nullopt;
    }
    const std::optional<OpenRouterMessageResponseModel>& message = response.choices->first().message;
    if (!message || !message->images || message->images->isEmpty()) {
        return std::nullopt;
    }
    return message->images;
}

}  // namespace

// The batch operations and the picture preparation hand their lists straight on instead of awaiting a
// coroutine they pass them to: GCC 12 then releases a by-value coroutine parameter once too often, and the
// shared list of attachments ends up freed while the chat still shows it.
QCoro::Task<> HomeCubit::processSceneGenerationBatch(QStringList variations,
                                                     QList<AttachmentModel> attachments) {
    // This function only passes the task on and is not a coroutine itself. A co_await or co_return
    // added here would make it one and bring back the by-value parameters that the note above
    // warns of.
    return runImageBatch(kSceneGenerationTexts, std::move(variations), std::move(attachments));
}

QCoro::Task<> HomeCubit::processEditIllustrationsBatch(QStringList variations,
                                                       QList<AttachmentModel> attachments) {
    return runImageBatch(kEditIllustrationsTexts, std::move(variations), std::move(attachments));
}

QCoro::Task<> HomeCubit::processIllustrationColorChangeBatch(QStringList variations,
                                                             QList<AttachmentModel> attachments) {
    return runImageBatch(kIllustrationColorChangeTexts, std::move(variations), std::move(attachments));
}

QCoro::Task<> HomeCubit::processFacialExpressionBatch(QStringList variations,
                                                      QList<AttachmentModel> attachments) {
    return runImageBatch(kFacialExpressionTexts, std::move(variations), std::move(attachments));
}

QCoro::Task<> HomeCubit::processClothesSwapBatch(QStringList variations, QList<AttachmentModel> attachments) {
    return runImageBatch(kClothesSwapTexts, std::move(variations), std::move(attachments));
}

QCoro::Task<> HomeCubit::processReplaceElementBatch(QStringList variations,
                                                    QList<AttachmentModel> attachments) {
    return runImageBatch(kReplaceElementTexts, std::move(variations), std::move(attachments));
}

// Shows the request and a loading message, prepares the pictures, starts all requests, and then
// replaces the loading message with one answer for the whole batch. That answer is stored on the
// device first and, if it has images, in the cloud afterwards. The texts are held by reference, so
// they must outlive the coroutine.
QCoro::Task<> HomeCubit::runImageBatch(const ImageBatchTexts& texts, QStringList variations,
                                       QList<AttachmentModel> attachments) {
    // Two separate things can change during an await: the cubit can be destroyed, which the guard
    // shows, or the chat can be replaced, which the generation shows. Both are captured before the
    // first suspension so that they describe the chat in which the batch began.
    QPointer self(this);
    const quint64 generation = m_chatGeneration;
    const QString variationLabel = QString::fromUtf8(texts.variationLabel);
    const QString summaryLabel = QString::fromUtf8(texts.summaryLabel);
    // The batch is part of the chat, kept on the device with its pictures like any other exchange.
    const QString chatId = state().chatId.value_or(newId());
    // The message keeps the attachments as they came; the reduced copies made below go only into
    // the requests.
    UnifiedChatMessageModel request = UnifiedChatMessageModel::fromUser(
        batchRequestContent(variations), attachments, QString::fromUtf8(texts.senderName), clock());
    try {
        {
            HomeState next = state();
            // A chat without an id receives its new one here, together with its first message, so
            // the state and the later saving use the same id.
            next.chatId = chatId;
            next.unifiedMessages.append(request);
            emit(std::move(next));
        }
        // The id of this message is what finds it again once the answers are in, so the object is
        // kept until then.
        const UnifiedChatMessageModel loading =
            UnifiedChatMessageModel::fromAssistant(batchLoadingText(texts, variations.size()), true, false,
                                                   std::nullopt, QStringLiteral("Assistant"), clock());
        {
            HomeState next = state();
            next.unifiedMessages.append(loading);
            emit(std::move(next));
        }

        // This is the first suspension. Preparing the pictures once, before the loop, spares each
        // variation from decoding and encoding them again.
        const QList<AttachmentModel> inlined = co_await inlinePictures(attachments);
        if (!self) {
            co_return;
        }
        std::vector<QCoro::Task<std::optional<OpenRouterCompletionResponseModel>>> requests;
        requests.reserve(static_cast<std::size_t>(variations.size()));
        // A QCoro task starts running when it is called, not when it is awaited. All requests are
        // therefore under way when this loop ends, and the waiting time is roughly that of the
        // slowest one, not the sum.
        for (const QString& variation : std::as_const(variations)) {
            requests.push_back(requestBatchVariation(texts, variation, inlined));
        }
        QList<std::optional<OpenRouterCompletionResponseModel>> responses;
        // Awaiting in the order of the variations keeps responses.at(i) the answer to variation i,
        // even if a later one finished earlier. A failed request arrives as no value because
        // requestBatchVariation catches its own exceptions, so one failure does not end the loop.
        for (QCoro::Task<std::optional<OpenRouterCompletionResponseModel>>& request : requests) {
            std::optional<OpenRouterCompletionResponseModel> response = co_await request;
            responses.append(std::move(response));
        }
        if (!self) {
            co_return;
        }
        // The state now belongs to another chat, so the answer must not be appended there. It is
        // not stored either.
        if (generation != m_chatGeneration) {
            logInfo(
                QStringLiteral("HomeCubit: The chat changed during the image batch; its result is dropped"));
            co_return;
        }

        QList<OpenRouterImageModel> images;
        qsizetype succeeded = 0;
        qsizetype failed = 0;
        for (qsizetype i = 0; i < responses.size(); ++i) {
            const QString label = variationLabel + QString::number(i + 1);
            // No value means that the request itself failed; an answer without images is counted
            // as failed further down. Each variation thus adds to exactly one of the two counters.
            if (!responses.at(i)) {
                ++failed;
                if (texts.logsMissingResponse) {
                    logError(label + QStringLiteral(": Request failed"));
                }
                continue;
            }
            const std::optional<QList<OpenRouterImageModel>> answered = answeredImages(*responses.at(i));
            if (!answered) {
                ++failed;
                logWarning(label + QStringLiteral(": No images generated"));
                continue;
            }
            images.append(*answered);
            ++succeeded;
            logInfo(label + QStringLiteral(": Generated %1 image(s)").arg(answered->size()));
        }

        const QString noun = QString::fromUtf8(texts.resultNoun);
        const qsizetype imageCount = images.size();
        UnifiedChatMessageModel result;
        if (imageCount > 0) {
            // The total is left out when every variation gave exactly one image: three of three
            // with three images read "Successfully generated 3 scene variation(s)". With five
            // images " (5 total images)" is added. If two of three succeeded with four images, the
            // text is "Generated 2/3 scene variation(s) (4 total images)".
            const QString totalImages = QStringLiteral(" (%1 total images)").arg(imageCount);
            const QString content =
                succeeded == variations.size()
                    ? QStringLiteral("Successfully generated %1 ").arg(succeeded) + noun +
                          (imageCount != succeeded ? totalImages : QString())
                    : QStringLiteral("Generated %1/%2 ").arg(succeeded).arg(variations.size()) + noun +
                          totalImages;
            result = UnifiedChatMessageModel::fromAssistant(content, false, false, std::nullopt,
                                                            QStringLiteral("Assistant"), clock());
            result.contentType = MessageContentType::mixed;
            result.generatedImages = images;
            logInfo(
                summaryLabel +
                QStringLiteral("%1 success, %2 failed - showing success results").arg(succeeded).arg(failed));
        } else {
            // Reached only when no variation gave an image. The message is marked as an error and
            // still takes the place of the loading message.
            result = UnifiedChatMessageModel::fromAssistant(
                QString::fromUtf8(texts.allFailedOpening) +
                    QStringLiteral("%1 attempt(s) failed. Please try again.").arg(failed),
                false, true, std::nullopt, QStringLiteral("Assistant"), clock());
            logError(summaryLabel + QStringLiteral("All %1 variations failed").arg(failed));
        }
        // The state is read anew because other messages may have arrived during the awaits. Only
        // the loading message is removed, by its id, and the answer goes to the end of the list.
        HomeState next = state();
        next.unifiedMessages.removeIf(
            [&loading](const UnifiedChatMessageModel& message) { return message.id == loading.id; });
        next.unifiedMessages.append(result);
        // The list has to be copied before the state is moved into emit, since it is still needed
        // for storing.
        QList<UnifiedChatMessageModel> kept = next.unifiedMessages;
        emit(std::move(next));
        QString failurePrefix = QStringLiteral("HomeCubit: Error keeping the image batch on the device: ");
        co_await storeChatLocally(chatId, std::move(kept), QJsonObject(), QJsonObject(),
                                  std::move(failurePrefix));
        // The cubit may have gone while the chat was being stored. A batch without images stays on
        // the device and is not saved to the cloud.
        if (!self || imageCount == 0) {
            co_return;
        }
        // The backend's copy carries the request, its pictures and the answer's pictures too.
        QStringList files;
        // The paths are collected before the request is moved into the call below. Pictures
        // without a local path are not listed.
        for (const AttachmentModel& attachment : std::as_const(request.attachments)) {
            if (!attachment.path.isEmpty()) {
                files.append(attachment.path);
            }
        }
        co_await saveExchangeToCloud(chatId, std::move(request), std::move(files), std::move(result),
                                     catalogueModel(QString::fromLatin1(kBatchImageModelId)));
    } catch (...) {
        // Single failed requests do not come here. This handles what fails around them, such as
        // showing the messages, preparing the pictures or storing the chat.
        const QString failureText = exceptionText(std::current_exception());
        logError(QString::fromUtf8(texts.batchFailureLog) + failureText);
        // The failure has been logged by now in any case, but it is shown only if the cubit still
        // exists and the chat is the one the batch began in.
        if (self && generation == m_chatGeneration) {
            HomeState next = state();
            next.unifiedMessages.append(UnifiedChatMessageModel::fromAssistant(
                QString::fromUtf8(texts.failureText) + failureText, false, true, std::nullopt,
                QStringLiteral("Assistant"), clock()));
            safeEmit(std::move(next));
        }
    }
}

// Sends one variation and returns no value instead of throwing, which lets the other requests of
// the batch go on. The variation and the pictures are taken by value because the coroutine
// outlives the loop step that started it.
QCoro::Task<std::optional<OpenRouterCompletionResponseModel>> HomeCubit::requestBatchVariation(
    const ImageBatchTexts& texts, QString variation, QList<AttachmentModel> attachments) {
    // The copied pointer keeps the gateway alive during the request. The cubit's state is read
    // only before the await, so its destruction in the meantime does no harm here.
    const std::shared_ptr<OpenRouterService> gateway = m_services.gateway;
    OpenRouterCompletionOptions options;
    options.enableImageGeneration = true;
    options.temperature = state().modelParameters.temperature;
    // The variation is the only message sent. Earlier messages of the chat are not included, so
    // its text and pictures must say everything the model needs.
    QList<OpenRouterMessageModel> messages{batchVariationMessage(variation, attachments)};
    const QString modelId = QString::fromLatin1(kBatchImageModelId);
    try {
        OpenRouterCompletionResponseModel response =
            co_await gateway->sendMessage(std::nullopt, messages, modelId, options);
        co_return response;
    } catch (...) {
        logError(QString::fromUtf8(texts.requestFailureLog) + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}
