/*
 * Supplies the random positions for a list shuffle and fills the shuffled templates with a
 * description.
 */
#include "features/examples_image_shortcuts/widgets/variation_shuffle.h"

#include <QRandomGenerator>

ShuffleDraw drawFrom(QRandomGenerator& generator) {
    // bounded() leaves its limit out, so one is added: a highest of 3 draws from 0 to 3.
    return [&generator](qsizetype highest) { return qsizetype(generator.bounded(quint64(highest) + 1)); };
}

QStringList shuffledTemplatePrompts(QList<QString> templates, const QString& description,
                                    QRandomGenerator& generator) {
    fisherYatesShuffle(templates, drawFrom(generator));
    QStringList prompts;
    for (QString prompt : templates) {
        // The loop variable is a copy, so replacing in it leaves the list alone.
        prompts.append(prompt.replace(QStringLiteral("{description}"), description));
    }
    return prompts;
}
