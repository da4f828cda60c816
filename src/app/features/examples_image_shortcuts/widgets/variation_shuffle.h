#pragma once

#include <QList>
#include <QStringList>

#include <functional>

class QRandomGenerator;

/// Gives a position drawn uniformly from 0 up to and including its argument.
using ShuffleDraw = std::function<qsizetype(qsizetype highest)>;

/// Shuffles `items` in place with the uniform Fisher–Yates walk: from the last position down to the second,
/// the element there changes places with the one at the position `draw` gives for it.
template <typename T>
void fisherYatesShuffle(QList<T>& items, const ShuffleDraw& draw) {
    for (qsizetype position = items.size() - 1; position > 0; --position) {
        items.swapItemsAt(position, draw(position));
    }
}

/// Draws from `generator`, which must outlive the result.
ShuffleDraw drawFrom(QRandomGenerator& generator);

/// The templates in an order drawn with `generator`, each with `description` in place of every
/// "{description}"; the inserted text is not searched again.
QStringList shuffledTemplatePrompts(QList<QString> templates, const QString& description,
                                    QRandomGenerator& generator);
