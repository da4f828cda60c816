#pragma once

#include <QWidget>

#include <functional>

/// What a model sheet shows when its kind filters leave no model: "No models match the selected filters"
/// and a "Clear Filters" button below it.
class EmptyFilterState : public QWidget {
    Q_OBJECT

public:
    /// `parent` must lie in a localization scope: the texts are read at construction.
    EmptyFilterState(std::function<void()> onClear, QWidget* parent);
};
