#pragma once

#include "data/models/unified_chat_message_model.h"
#include "shared/widgets/zuno_glyph.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

class QWidget;

/// One step of a research run, made from one research event message.
struct ResearchStep {
    QString eventType{};
    QString content{};
    QJsonObject metadata{};
    Timestamp timestamp{};
    bool isLoading = false;

    static ResearchStep fromMessage(const UnifiedChatMessageModel& message);

    /// The step's title, short label, colour and icon by its event type; unknown types read as "Research
    /// Step".
    QString title() const;
    QString shortLabel() const;
    QColor color(const QWidget* context) const;
    ZunoGlyph icon() const;

    bool operator==(const ResearchStep&) const = default;
};
