#pragma once

#include "data/models/persona_model.h"

#include "core/enums/zuno_status.h"

#include <QList>
#include <QString>

#include <optional>

/// The stored personas in their stored order and the one the user speaks as, which is not stored.
struct PersonaState {
    ZunoStatus status = ZunoStatus::initial;
    QList<PersonaModel> personas{};
    std::optional<PersonaModel> selectedPersona{};
    /// The text of the last failure; kept once set.
    std::optional<QString> errorMessage{};

    bool operator==(const PersonaState&) const = default;
};
