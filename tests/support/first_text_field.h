#pragma once

#include "host/accessibility/ax_queries.h"
#include "platform/desktop/ax_element.h"

#include <optional>

/// The first text field below `root`, depth first, in another application's accessibility tree.
inline std::optional<AxElement> firstTextField(const AxElement& root) {
    for (const AxElement& child : axAttribute(root, AxAttribute::kChildren).value<QList<AxElement>>()) {
        if (axAttribute(child, AxAttribute::kRole).toString() == u"AXTextField") {
            return child;
        }
        if (auto found = firstTextField(child)) {
            return found;
        }
    }
    return std::nullopt;
}
