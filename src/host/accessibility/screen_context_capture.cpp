/*
 * Builds a map that describes the window the user works in: the application's name, the window's
 * title and text and, when they can be made, an icon and a screenshot. It first settles on an
 * application and a window, looking past this program when it is itself in front. It then walks
 * the window's accessibility elements within limits of depth, text length and time. One template
 * does that walk over either a tree read in batches or live elements. The icon and screenshot are
 * extras whose failure leaves the rest intact, while having no application or window ends the
 * capture with no result.
 */
#include "host/accessibility/screen_context_capture.h"

#include "host/accessibility/ax_queries.h"
#include "host/general/focus_tracker.h"
#include "host/general/host_log.h"
#include "platform/desktop/ax_element.h"
#include "platform/desktop/ax_tree_reader.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/image/png_encoder.h"
#include "platform/time/clock.h"

#include <QImage>
#include <QTextBoundaryFinder>

namespace {

// Puts a blank line between the texts of two elements. The separators are not counted during the
// walk, only in the final cut.
constexpr char kCaptureTextSeparator[] = "\n\n";

// Counts what a reader sees as single characters, so an emoji made of several code points counts
// once. The finder returns -1 past the last boundary, which ends the loop; empty text gives 0.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

// Cuts at a grapheme boundary, so no visible character is split. With limit 2, "abc" has
// boundaries at 1 and 2 and gives "ab"; text that runs out of boundaries first comes back whole.
QString firstGraphemes(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < limit; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            return text;
        }
        end = next;
    }
    return text.left(end);
}

// The type must be exactly QString. A number or an element is treated as no value instead of being
// converted to text.
std::optional<QString> stringAttribute(const AxElement& element, const char* name) {
    const QVariant value = axAttribute(element, name);
    return value.metaType() == QMetaType::fromType<QString>() ? std::optional<QString>(value.toString())
                                                              : std::nullopt;
}

// The elements asked one attribute at a time, for applications whose tree cannot be read in batches.
struct LiveAxTree {
    using Node = AxElement;

    // An element without a readable role compares unequal and so counts as an ordinary one.
    bool isPassword(const AxElement& element) {
        return stringAttribute(element, AxAttribute::kRole) == QLatin1String("AXPasswordText");
    }
    std::optional<QString> value(const AxElement& element) {
        return stringAttribute(element, AxAttribute::kValue);
    }
    std::optional<QString> title(const AxElement& element) {
        return stringAttribute(element, AxAttribute::kTitle);
    }
    // Anything other than a list of elements gives an empty list, which ends the walk at this
    // element.
    QList<AxElement> children(const AxElement& element) {
        const QVariant children = axAttribute(element, AxAttribute::kChildren);
        return children.metaType() == QMetaType::fromType<QList<AxElement>>()
                   ? children.value<QList<AxElement>>()
                   : QList<AxElement>();
    }
};

// Serves the log line only: no application and an application with an empty bundle id both read
// "nil".
QString bundleIdOrNil(const std::optional<RunningApplication>& application) {
    return application && !application->bundleId.isEmpty() ? application->bundleId : QStringLiteral("nil");
}

}  // namespace

// Only references are kept, so the workspace, tracker and clock must outlive this object.
ScreenContextCapture::ScreenContextCapture(X11Workspace& workspace, FocusTracker& tracker, Clock& clock)
    : m_workspace(workspace), m_tracker(tracker), m_clock(clock) {}

// Chooses target and window together, reads the text, then adds the icon and screenshot. The
// target comes from one of three places: the application in front, the last one tracked before
// this program came forward, or a search of the running ones.
std::optional<QVariantMap> ScreenContextCapture::captureAppContext() {
    std::optional<RunningApplication> front = m_workspace.frontmostApplication();
    if (!front) {
        front = m_tracker.currentFocusedApp();
    }
    const QString ownBundleId = QString::fromLatin1(X11Workspace::kOwnBundleId);
    // An application with an empty bundle id is never taken for this program.
    const bool frontIsUs = front && !front->bundleId.isEmpty() && front->bundleId == ownBundleId;

    std::optional<RunningApplication> target;
    std::optional<AxElement> window;
    // Also taken when no front application is known. Target and window then both stay empty and
    // the check below ends the capture.
    if (!frontIsUs) {
        window = front ? m_tracker.focusedMainWindow() : std::nullopt;
        target = front;
    } else if (m_tracker.lastNonOverlayApp()) {
        target = m_tracker.lastNonOverlayApp();
        window = m_tracker.lastNonOverlayWindow();
    } else {
        HostLog::line(QStringLiteral(
            "ℹ️ ScreenContextCapture: lastNonOverlayApp is nil, searching for most recently "
            "active app..."));
        target = fallbackRegularApp(ownBundleId);
        if (target) {
            window = windowOfProcess(target->pid);
            HostLog::line(QStringLiteral("ℹ️ ScreenContextCapture: Found recently active app: ") +
                          (target->name.isEmpty() ? QStringLiteral("Unknown") : target->name));
        }
    }
    // Both are needed: an application found without a window gives no context, not even its name.
    if (!target || !window) {
        HostLog::line(
            QStringLiteral("⚠️ ScreenContextCapture: No suitable app or window found (frontApp: %1, "
                           "lastNonOverlayApp: %2)")
                .arg(bundleIdOrNil(front), bundleIdOrNil(m_tracker.lastNonOverlayApp())));
        return std::nullopt;
    }

    const QString appName = target->name.isEmpty() ? QStringLiteral("Unknown") : target->name;
    // The application's name stands in only when the title cannot be read as text; an empty title
    // is kept as it is.
    const QString windowTitle = stringAttribute(*window, AxAttribute::kTitle).value_or(appName);
    HostLog::debug(
        QStringLiteral("📱 ScreenContextCapture: Capturing context for %1 – %2").arg(appName, windowTitle));

    TextWalk walk;
    // Monotonic time keeps a change of the system clock from shortening or stretching the walk.
    walk.deadline = m_clock.monotonic() + kTextWalkLimit;
    // Opening the whole tree may fail, and the same walk then runs over the live elements. The
    // window is depth 0 in both cases.
    if (const std::unique_ptr<AxTreeReader> tree = AxTreeReader::open(*window, kDepthLimit)) {
        collectText(*tree, AxTreeReader::kWindow, 0, walk);
    } else {
        LiveAxTree live;
        collectText(live, *window, 0, walk);
    }
    if (walk.timedOut) {
        HostLog::line(
            QStringLiteral("⚠️ ScreenContextCapture: The application answered too slowly; keeping the "
                           "text read so far"));
    }
    // The walk can overshoot the budget: with 7990 characters counted, an element of 500 is still
    // added whole. The exact limit is set here, separators included.
    const QString text = firstGraphemes(walk.texts.join(QLatin1String(kCaptureTextSeparator)), kTextBudget);
    QVariantMap context{{QStringLiteral("appName"), appName},
                        {QStringLiteral("windowTitle"), windowTitle},
                        {QStringLiteral("text"), text}};
    addIcon(*target, context);
    if (const std::optional<QByteArray> screenshot = captureWindowScreenshot(*window)) {
        context.insert(QStringLiteral("screenshotBytes"), *screenshot);
        HostLog::line(
            QStringLiteral("✅ ScreenContextCapture: Screenshot captured (%1 bytes)").arg(screenshot->size()));
    }
    HostLog::line(
        QStringLiteral("✅ ScreenContextCapture: Captured %1 chars of text").arg(graphemeCount(text)));
    return context;
}

// Walks depth first, each element before its children, so texts keep the order of the tree. All
// calls of one capture share `walk`, whose count and timedOut flag stop the remaining branches as
// well.
template <typename Tree>
void ScreenContextCapture::collectText(Tree& tree, const typename Tree::Node& node, int depth,
                                       TextWalk& walk) {
    if (depth > kDepthLimit || walk.count > kTextBudget || walk.timedOut) {
        return;
    }
    // Checked on each element before any of its attributes are asked for. The flag makes all the
    // callers up the recursion return too.
    if (m_clock.monotonic() > walk.deadline) {
        walk.timedOut = true;
        return;
    }
    // What a password field holds, and anything inside one, is never read.
    if (tree.isPassword(node)) {
        return;
    }
    const std::optional<QString> value = tree.value(node);
    // An element gives its value or its title, not both. A value of blanks only falls through to
    // the title; a value that is kept goes in untrimmed.
    if (value && !value->trimmed().isEmpty()) {
        walk.texts.append(*value);
        walk.count += graphemeCount(*value);
    } else if (const std::optional<QString> title = tree.title(node); title && !title->isEmpty()) {
        walk.texts.append(*title);
        walk.count += graphemeCount(*title);
    }
    // Children below the depth limit would give nothing, so they are not asked for.
    if (walk.count >= kTextBudget || depth == kDepthLimit) {
        return;
    }
    for (const typename Tree::Node& child : tree.children(node)) {
        collectText(tree, child, depth + 1, walk);
        // Leaves the remaining siblings unread once the budget is exceeded or time is up.
        if (walk.count > kTextBudget || walk.timedOut) {
            return;
        }
    }
}

// Adds iconBytes only when each step succeeds; otherwise the context is left without the key.
void ScreenContextCapture::addIcon(const RunningApplication& application, QVariantMap& context) {
    const QImage icon = m_workspace.applicationIcon(application);
    if (icon.isNull()) {
        return;
    }
    const int width = icon.width();
    const int height = icon.height();
    // Both sides must lie in 1 to kIconSideLimit, so 1024x1024 passes and 1025x16 is refused
    // before any encoding.
    if (width <= 0 || width > kIconSideLimit || height <= 0 || height > kIconSideLimit) {
        HostLog::line(
            QStringLiteral("⚠️ ScreenContextCapture: Icon size invalid (%1x%2)")
                .arg(QString::number(double(width), 'f', 1), QString::number(double(height), 'f', 1)));
        return;
    }
    const std::optional<QByteArray> png = pngData(icon);
    if (!png || png->isEmpty()) {
        HostLog::line(QStringLiteral("⚠️ ScreenContextCapture: Failed to convert icon to PNG"));
        return;
    }
    context.insert(QStringLiteral("iconBytes"), *png);
    HostLog::line(QStringLiteral("✅ ScreenContextCapture: Icon extracted (%1 bytes, %2x%3)")
                      .arg(png->size())
                      .arg(width)
                      .arg(height));
}

// Position and size serve only as a test that the window has bounds; the picture itself is taken
// by window id, so an id of 0 is refused.
std::optional<QByteArray> ScreenContextCapture::captureWindowScreenshot(const AxElement& window) {
    if (window.windowId() == 0 || !axPosition(window) || !axSize(window)) {
        HostLog::line(QStringLiteral("⚠️ ScreenContextCapture: Could not get window bounds"));
        return std::nullopt;
    }
    // Only the window's own picture goes with its name: never the screen around it, nor what covers it.
    const QImage image = m_workspace.grabWindow(window.windowId());
    if (image.isNull()) {
        HostLog::line(QStringLiteral(
            "⚠️ ScreenContextCapture: The window is not shown whole on the screen; sending "
            "no screenshot"));
        return std::nullopt;
    }
    return pngData(image);
}

std::optional<QByteArray> ScreenContextCapture::pngData(const QImage& image) {
    return PngEncoder::encode(image);
}

// Works in two steps: collect the processes that own desktop or dock windows, then go through the
// running applications in the order the workspace lists them.
std::optional<RunningApplication> ScreenContextCapture::fallbackRegularApp(const QString& ownBundleId) {
    QList<qint32> excluded;
    for (const X11Workspace::WindowId window : m_workspace.clientList()) {
        const X11Workspace::WindowType type = m_workspace.windowType(window);
        if (type == X11Workspace::WindowType::Desktop || type == X11Workspace::WindowType::Dock) {
            // A desktop or dock window without a known process excludes nothing.
            if (const std::optional<qint32> pid = m_workspace.windowPid(window)) {
                excluded.append(*pid);
            }
        }
    }
    std::optional<RunningApplication> firstKept;
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        if (!application.regular || application.bundleId.isEmpty() || application.bundleId == ownBundleId ||
            excluded.contains(application.pid)) {
            continue;
        }
        // An application with a window wins at once, while the first one without is only
        // remembered. If A has no window and B has one, B is returned; if neither has one, A is.
        if (windowOfProcess(application.pid)) {
            return application;
        }
        if (!firstKept) {
            firstKept = application;
        }
    }
    return firstKept;
}
