/*
 * Turns one research event message into a step and gives it a title, short label, icon and colour
 * by its event type. fromMessage copies what the step needs out of the message. The look is not
 * stored: each getter finds it in a fixed table when called, so it follows eventType if that
 * changes. The table holds a tone in place of a colour, and color() turns the tone into a QColor
 * with the widget's theme at hand.
 */
#include "features/home/chat/research/research_step.h"

#include "features/home/chat/research/research_vocabulary.h"
#include "start/theme/zuno_context_extension.h"

#include <QHash>

namespace {

// The table outlives any one widget, so it names tones: accent depends on the theme of the widget
// asking, and the others are fixed colours.
enum class ResearchStepTone { green, accent, orange, purple, indigo, teal, grey, amber, red };

struct ResearchStepLook {
    const char* title;
    const char* shortLabel;
    ResearchStepTone tone;
    ZunoGlyph icon;
};

// Stands in for an event type the table lacks, the empty one included, so the getters need no
// error path.
const ResearchStepLook kUnknownStepLook{"Research Step", "Step", ResearchStepTone::grey, ZunoGlyph::science};

// Returns a reference, not a copy. That holds because both possible results are static: the
// fallback above and an entry of a table that is const once the first call has built it. The match
// is exact, so "Error" gets the fallback and "error" its own look.
const ResearchStepLook& researchStepLook(const QString& eventType) {
    static const QHash<QString, ResearchStepLook> looks{
        {QStringLiteral("session_start"),
         {"Research Session Started", "Start", ResearchStepTone::green, ZunoGlyph::playCircle}},
        {QStringLiteral("classification_start"),
         {"Classifying Question", "Classify", ResearchStepTone::accent, ZunoGlyph::analytics}},
        {QStringLiteral("classification_complete"),
         {"Question Analysis Complete", "Analyzed", ResearchStepTone::accent, ZunoGlyph::analytics}},
        {QStringLiteral("confidence_evaluation"),
         {"Evaluating Confidence Level", "Confidence", ResearchStepTone::orange, ZunoGlyph::insights}},
        {QStringLiteral("confidence_update"),
         {"Confidence Update", "Update", ResearchStepTone::orange, ZunoGlyph::insights}},
        {QStringLiteral("source_discovery"),
         {"Discovering Sources", "Source", ResearchStepTone::purple, ZunoGlyph::explore}},
        {QStringLiteral("content_analysis"),
         {"Analyzing Content", "Content", ResearchStepTone::indigo, ZunoGlyph::document}},
        {QStringLiteral("source_analysis"),
         {"Source Analysis", "Analysis", ResearchStepTone::indigo, ZunoGlyph::document}},
        {QStringLiteral("strategy_adjustment"),
         {"Adjusting Strategy", "Strategy", ResearchStepTone::teal, ZunoGlyph::tune}},
        {QStringLiteral("strategy_change"),
         {"Strategy Changed", "Change", ResearchStepTone::teal, ZunoGlyph::tune}},
        {QStringLiteral("research_planning"),
         {"Planning Research", "Planning", ResearchStepTone::grey, ZunoGlyph::timeline}},
        {QStringLiteral("ai_evaluation_start"),
         {"AI Evaluation Started", "AI Eval", ResearchStepTone::grey, ZunoGlyph::psychology}},
        {QStringLiteral("research_complete"),
         {"Research Complete", "Complete", ResearchStepTone::green, ZunoGlyph::success}},
        {QStringLiteral("final_summary"),
         {"🎯 Final Research Answer", "Final Answer", ResearchStepTone::amber, ZunoGlyph::star}},
        {QStringLiteral("error"),
         {"Error Occurred", "Error", ResearchStepTone::red, ZunoGlyph::errorOutline}},
    };
    const auto found = looks.constFind(eventType);
    return found == looks.cend() ? kUnknownStepLook : found.value();
}

}  // namespace

ResearchStep ResearchStep::fromMessage(const UnifiedChatMessageModel& message) {
    // A message without metadata counts as one with an empty object. Its event type then reads as
    // an empty string, as does one that is not a JSON string, and the step is still made.
    const QJsonObject metadata = message.metadata.value_or(QJsonObject());
    // The values fill the struct in the order its fields are declared. eventType and content are
    // both strings, so swapping those two would still compile.
    return {metadata.value(QLatin1String(ResearchVocabulary::kEventType)).toString(), message.content,
            metadata, message.timestamp, message.isLoading};
}

QString ResearchStep::title() const {
    // The literals are UTF-8, and the final summary's title starts with an emoji that a Latin-1
    // conversion would garble.
    return QString::fromUtf8(researchStepLook(eventType).title);
}

QString ResearchStep::shortLabel() const {
    return QString::fromUtf8(researchStepLook(eventType).shortLabel);
}

ZunoGlyph ResearchStep::icon() const {
    return researchStepLook(eventType).icon;
}

QColor ResearchStep::color(const QWidget* context) const {
    // There is no default case, so a compiler that checks enum switches can point out a tone added
    // without a colour.
    switch (researchStepLook(eventType).tone) {
        case ResearchStepTone::green:
            return QColor(0x4C, 0xAF, 0x50);
        case ResearchStepTone::accent: {
            // The theme extension can be null, in which case the accent is a fixed blue.
            const ColorsExtension* extra = ZunoContextExtension::colorExtension(context);
            return extra ? extra->cyan : QColor(0x21, 0x96, 0xF3);
        }
        case ResearchStepTone::orange:
            return QColor(0xFF, 0x98, 0x00);
        case ResearchStepTone::purple:
            return QColor(0x9C, 0x27, 0xB0);
        case ResearchStepTone::indigo:
            return QColor(0x3F, 0x51, 0xB5);
        case ResearchStepTone::teal:
            return QColor(0x00, 0x96, 0x88);
        case ResearchStepTone::grey:
            return QColor(0x9E, 0x9E, 0x9E);
        case ResearchStepTone::amber:
            return QColor(0xFF, 0xC1, 0x07);
        case ResearchStepTone::red:
            return QColor(0xF4, 0x43, 0x36);
    }
    // Reached only by a value outside the enum; it gives the same grey as the grey tone.
    return QColor(0x9E, 0x9E, 0x9E);
}
