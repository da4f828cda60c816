#pragma once

#include "platform/desktop/running_application.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>

class AxElement;
class Clock;
class FocusTracker;
class QImage;
class X11Workspace;

/// Captures the context of the application the user works in: its name, its window's title and
/// visible text, its icon and a screenshot of the window, for the App's next prompt. Nothing is kept
/// between captures and nothing is written to disk.
class ScreenContextCapture {
public:
    /// Characters (grapheme clusters) of text kept at most.
    static constexpr int kTextBudget = 8000;
    /// The window is depth 0; deeper elements are not read.
    static constexpr int kDepthLimit = 5;
    static constexpr int kIconSideLimit = 1024;
    /// A slow application cannot hold the host longer than this; the text read so far is kept.
    static constexpr std::chrono::milliseconds kTextWalkLimit{2000};

    ScreenContextCapture(X11Workspace& workspace, FocusTracker& tracker, Clock& clock);

    /// The map of appName, windowTitle, text and, when they could be made, iconBytes and screenshotBytes;
    /// none when no application with a window can be found.
    std::optional<QVariantMap> captureAppContext();
    /// The first regular application other than this program, the desktop's and the docks' owners,
    /// that has a window; else the first such application; none when there is none.
    std::optional<RunningApplication> fallbackRegularApp(const QString& ownBundleId);
    /// The PNG of the area the window covers, else of the primary screen; none when nothing was grabbed.
    std::optional<QByteArray> captureWindowScreenshot(const AxElement& window);
    /// The image as PNG; none when it cannot be encoded.
    static std::optional<QByteArray> pngData(const QImage& image);

private:
    struct TextWalk {
        int count = 0;
        QStringList texts;
        std::chrono::microseconds deadline{0};
        bool timedOut = false;
    };

    template <typename Tree>
    void collectText(Tree& tree, const typename Tree::Node& node, int depth, TextWalk& walk);
    void addIcon(const RunningApplication& application, QVariantMap& context);

    X11Workspace& m_workspace;
    FocusTracker& m_tracker;
    Clock& m_clock;
};
