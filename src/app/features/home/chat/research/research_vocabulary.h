#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

/// The stages of a research run in display order, each with whether it is done.
using ResearchStages = QList<std::pair<QString, bool>>;

/// The metadata keys and event types by which a chat records a deep-research run.
namespace ResearchVocabulary {

inline constexpr char kProgressContent[] = "research_progress_widget";
inline constexpr char kEventType[] = "event_type";
inline constexpr char kSessionId[] = "session_id";
inline constexpr char kIsFinalSummary[] = "is_final_summary";
inline constexpr char kResearchStages[] = "research_stages";
inline constexpr char kDiscoveredSources[] = "discovered_sources";
inline constexpr char kDiscoveredSourcesList[] = "discovered_sources_list";
inline constexpr char kSteps[] = "steps";
inline constexpr char kCurrentStepIndex[] = "current_step_index";
inline constexpr char kCurrentStepTitle[] = "current_step_title";
inline constexpr char kCurrentStepContent[] = "current_step_content";
inline constexpr char kResearchCompleted[] = "research_completed";
inline constexpr char kIsResearchActive[] = "is_research_active";
inline constexpr char kWebsocketRawResponse[] = "websocket_raw_response";

/// The seventeen event types that make a message a step of a research run.
const QStringList& eventTypes();
bool isResearchEventType(const QString& eventType);
/// Whether `metadata` carries one of the research event types.
bool isResearchEvent(const std::optional<QJsonObject>& metadata);
/// The six stages of a run that has not said otherwise, none done.
ResearchStages defaultStages();

}  // namespace ResearchVocabulary
