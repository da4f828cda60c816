#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The chat's copy of what was captured of the frontmost application; sent with each prompt until it
/// is cleared or captured again.
struct CurrentAppContextModel {
    QString appName{};
    QString windowTitle{};
    QString text{};
    std::optional<QByteArray> iconBytes{};
    std::optional<QByteArray> screenshotBytes{};

    /// "<app name> – <window title>", as prompts and the log name the context.
    QString label() const { return appName + QStringLiteral(" – ") + windowTitle; }

    bool operator==(const CurrentAppContextModel&) const = default;
};
