#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// An attachment with the text that goes into the prompt for it.
struct ProcessedAttachment {
    AttachmentModel attachment{};
    std::optional<QString> extractedText{};

    bool operator==(const ProcessedAttachment&) const = default;
};
