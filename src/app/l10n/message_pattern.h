#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <utility>

/// A message text made of constant pieces and named parameters written as `{name}`. Braces serve
/// only as parameter marks, so a text holds no literal brace.
class MessagePattern {
public:
    struct Piece {
        QString text;
        bool isParameter = false;

        bool operator==(const Piece&) const = default;
    };
    using Argument = std::pair<QStringView, QString>;

    /// The pieces of `pattern` in order, or nothing with `error` set when a brace is unmatched or a
    /// parameter name is empty.
    static std::optional<QList<Piece>> parse(QStringView pattern, QString* error = nullptr);

    /// Joins the constant pieces of `pattern` with the argument of each parameter, in the order the
    /// pattern gives. A parameter without an argument stays as its `{name}` mark.
    static QString format(QStringView pattern, std::initializer_list<Argument> arguments);
};
