#pragma once

#include "data/models/attachment_model.h"
#include "data/models/open_router_message_model.h"
#include "data/models/recipe.h"

#include <QColor>
#include <QList>
#include <QString>

#include <QCoroTask>

class Clock;

/// What one generation of a recipe sends: the filled sentence, the recipe's template form and its
/// pictures, as one user message for the image model.
struct RecipeRun {
    /// Every part's text in order, each ingredient as a blank, its display value and a blank.
    QString prompt;
    /// One object replacement character per ingredient.
    QString templateText;
    /// One PNG per image or sketch slot holding bytes, in recipe order.
    QList<AttachmentModel> attachments;
    /// The prompt alone without attachments; else a text part and one data-URI image part each.
    OpenRouterMessageModel message;

    /// Writes each picture held as bytes to a file of its own in `folder` (created owner-only), named
    /// "image_" or "sketch_", the time in ms, a unique suffix and ".png". File writes and Base64 run
    /// on a worker thread. Throws std::runtime_error when a file cannot be written.
    static QCoro::Task<RecipeRun> prepare(Recipe recipe, QString folder, const Clock& clock);

    /// "#" and the red, green and blue channels as six upper-case hexadecimal digits.
    static QString colorHex(const QColor& color);
};
