#pragma once

#include <functional>

class QWidget;

/// Opens the in-app feedback form that the root app hosts, from any screen.
class FeedbackForm {
public:
    using Opener = std::function<void(QWidget* context)>;

    /// The root app's way of showing its form; none clears it.
    static void setOpener(Opener opener);
    /// Shows the form over the window of `context`; logs a warning when no root app hosts one.
    static void open(QWidget* context);
};
