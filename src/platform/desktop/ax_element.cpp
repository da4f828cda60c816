/*
 * Describes other programs' user interfaces as a tree of elements with AX-style attributes, drawn
 * from two sources: X11Workspace for applications and their windows, and the AT-SPI accessibility
 * bus for what lies inside a window. attribute() picks a reader by the element's kind, and the
 * children and parent attributes lead down and up between the kinds. A window and its AT-SPI frame
 * are matched by process id and title. An element stores only ids or one counted reference, so
 * attributes are looked up when asked for, and an unknown name gives an invalid QVariant.
 */
#include "platform/desktop/ax_element.h"

#include "platform/desktop/x11_workspace.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <atspi/atspi.h>

#include <functional>

namespace {

constexpr int kAxStartupTimeoutMs = 3000;

// What libatspi keeps of the desktop's and every application's accessibles. Names and children change
// while we look, so they are read afresh each time. States, role and interfaces stay: libatspi checks an
// accessible's states while it dispatches the application's messages, and a check that has to ask the
// application from there waits for that very dispatch to end, for ever.
constexpr auto kCachedProperties = AtspiCache(ATSPI_CACHE_STATES | ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES);

// The lambda runs once per process and its answer is kept, so a failed start is not tried again.
// The AT-SPI lookups by process id pass through here first.
bool ensureAtspiReady() {
    static const bool ready = [] {
        const int status = atspi_init();
        // Set before the desktop is first asked for, so that request is already bound by the
        // limit. Applications that have just started get the longer second value.
        atspi_set_timeout(AxElement::kCallTimeoutMs, kAxStartupTimeoutMs);
        // Applications without a mask of their own take the desktop's.
        if (AtspiAccessible* desktop = atspi_get_desktop(0)) {
            atspi_accessible_set_cache_mask(desktop, kCachedProperties);
            g_object_unref(desktop);
        }
        // atspi_init answers 1 when the library was already initialised, which is as good as 0
        // here.
        return status == 0 || status == 1;
    }();
    return ready;
}

// Owns one reference of an AT-SPI object.
struct AtspiRef {
    // Takes over the caller's reference without adding one, so pass it only what came with a new
    // reference. Null is allowed and releases nothing.
    explicit AtspiRef(AtspiAccessible* held = nullptr) : object(held) {}
    // A copy would release the same reference twice.
    AtspiRef(const AtspiRef&) = delete;
    AtspiRef& operator=(const AtspiRef&) = delete;
    ~AtspiRef() {
        if (object) {
            g_object_unref(object);
        }
    }
    AtspiAccessible* object;
};

// Takes ownership of `text` and frees it, so the caller must not use it afterwards. Null gives a
// null QString.
QString takeGString(gchar* text) {
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// A failed call reads as an empty name. The error is cleared because the caller owns it and would
// otherwise leak it.
QString accessibleName(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const QString name = takeGString(atspi_accessible_get_name(accessible, &error));
    g_clear_error(&error);
    return name;
}

AtspiRole accessibleRole(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &error);
    g_clear_error(&error);
    return role;
}

// Failure is told by `error` and not by the number, so an application that does not answer gives
// nullopt, which equals no pid in a comparison.
std::optional<qint32> accessiblePid(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(accessible, &error);
    if (error) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return static_cast<qint32>(pid);
}

// Calls `visit` on the children in index order until it returns false. The child's reference is
// dropped after each visit, so a visitor that keeps the child must take a reference of its own.
void forEachAccessibleChild(AtspiAccessible* parent, const std::function<bool(AtspiAccessible*)>& visit) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(parent, &error);
    g_clear_error(&error);
    // The count is read once, and a child that vanishes meanwhile comes back null and is skipped.
    // A failed count that is zero or negative visits nothing.
    for (gint i = 0; i < count; ++i) {
        const AtspiRef child(atspi_accessible_get_child_at_index(parent, i, &error));
        // The same `error` serves the next round, and GLib calls expect it to be null on entry.
        g_clear_error(&error);
        if (child.object && !visit(child.object)) {
            return;
        }
    }
}

// The application's root accessible on the AT-SPI desktop, with a new reference; null when it has none.
AtspiAccessible* atspiApplicationOfPid(qint32 pid) {
    if (!ensureAtspiReady()) {
        return nullptr;
    }
    const AtspiRef desktop(atspi_get_desktop(0));
    if (!desktop.object) {
        return nullptr;
    }
    AtspiAccessible* found = nullptr;
    forEachAccessibleChild(desktop.object, [&](AtspiAccessible* application) {
        // An application whose pid cannot be read compares unequal and is passed over, so one
        // silent program does not end the search.
        if (accessiblePid(application) != pid) {
            return true;
        }
        atspi_accessible_set_cache_mask(application, kCachedProperties);
        // This extra reference keeps the application alive after the loop drops its own; it passes
        // to the caller, who must release it.
        found = static_cast<AtspiAccessible*>(g_object_ref(application));
        return false;
    });
    return found;
}

// The top-level accessible of the application of `pid` named `title`, with a new reference.
AtspiAccessible* frameOfWindow(qint32 pid, const QString& title) {
    const AtspiRef application(atspiApplicationOfPid(pid));
    if (!application.object) {
        return nullptr;
    }
    AtspiAccessible* found = nullptr;
    forEachAccessibleChild(application.object, [&](AtspiAccessible* frame) {
        // The title must match exactly. If several frames of the application share it, the first
        // child wins.
        if (accessibleName(frame) != title) {
            return true;
        }
        found = static_cast<AtspiAccessible*>(g_object_ref(frame));
        return false;
    });
    return found;
}

// The way back from frameOfWindow(): finds the X11 window by the same pair of pid and title. With
// two equal titles in one process the first in the client list is taken, and nullopt means no
// window matched.
std::optional<std::uint32_t> windowOfFrame(qint32 pid, const QString& title) {
    X11Workspace& workspace = X11Workspace::shared();
    for (const X11Workspace::WindowId window : workspace.clientList()) {
        if (workspace.windowPid(window) == pid && workspace.windowTitle(window) == title) {
            return window;
        }
    }
    return std::nullopt;
}

// The state set comes with a reference of its own, released here. When there is no set, the state
// counts as absent.
bool accessibleHasState(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    const bool present = states && atspi_state_set_contains(states, state);
    if (states) {
        g_object_unref(states);
    }
    return present;
}

// Text inputs and scroll panes get fixed AX names; the remaining roles are built from their AT-SPI
// name. Only ATSPI_ROLE_TEXT needs the extra state lookup, to tell an area from a field.
QString axRoleOfAccessible(AtspiAccessible* accessible) {
    const AtspiRole role = accessibleRole(accessible);
    switch (role) {
        case ATSPI_ROLE_ENTRY:
            return QStringLiteral("AXTextField");
        case ATSPI_ROLE_TEXT:
            return accessibleHasState(accessible, ATSPI_STATE_MULTI_LINE) ? QStringLiteral("AXTextArea")
                                                                          : QStringLiteral("AXTextField");
        case ATSPI_ROLE_SCROLL_PANE:
            return QStringLiteral("AXScrollArea");
        default:
            break;
    }
    // Other roles keep their AT-SPI name, written as one word: "push button" reads "AXPushButton".
    const QStringList words =
        takeGString(atspi_role_get_name(role)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString name = QStringLiteral("AX");
    for (const QString& word : words) {
        // Only the first letter is raised and the rest is kept, so "scroll bar" gives "AX" +
        // "Scroll" + "Bar".
        name += word.left(1).toUpper() + word.mid(1);
    }
    return name;
}

// Text is tried before the numeric value, so an object that offers both answers with a string. An
// object with neither, or one whose read fails, gives an invalid QVariant, which differs from the
// valid but empty string of an empty field.
QVariant accessibleValue(AtspiAccessible* accessible) {
    GError* error = nullptr;
    if (AtspiText* text = atspi_accessible_get_text_iface(accessible)) {
        // -1 reads to the end: one call to the application instead of two.
        const QString content = takeGString(atspi_text_get_text(text, 0, -1, &error));
        // Noted before the error is cleared, since the pointer is null afterwards. The interface
        // pointer is a counted reference and is released on success and failure alike.
        const bool failed = error != nullptr;
        g_clear_error(&error);
        g_object_unref(text);
        return failed ? QVariant() : QVariant(content);
    }
    if (AtspiValue* value = atspi_accessible_get_value_iface(accessible)) {
        const double current = atspi_value_get_current_value(value, &error);
        const bool failed = error != nullptr;
        g_clear_error(&error);
        g_object_unref(value);
        return failed ? QVariant() : QVariant(current);
    }
    return {};
}

// Wraps the list under its exact type, so read it back as QList<AxElement>. An empty list is still
// a valid QVariant.
QVariant elementList(const QList<AxElement>& elements) {
    return QVariant::fromValue(elements);
}

}  // namespace

// Both elements point to the same accessible, and each holds a reference, as each destructor drops
// one.
AxElement::AxElement(const AxElement& other)
    : m_kind(other.m_kind),
      m_pid(other.m_pid),
      m_windowId(other.m_windowId),
      m_accessible(other.m_accessible) {
    if (m_accessible) {
        g_object_ref(m_accessible);
    }
}

// Takes over the reference without touching the count. The source keeps its kind but no
// accessible, so it may then only be destroyed or assigned to.
AxElement::AxElement(AxElement&& other) noexcept
    : m_kind(other.m_kind),
      m_pid(other.m_pid),
      m_windowId(other.m_windowId),
      m_accessible(other.m_accessible) {
    other.m_accessible = nullptr;
}

// `other` is already a copy or a moved value, so swapping is enough: the old reference leaves with
// it when it is destroyed. Assigning an element to itself works for the same reason.
AxElement& AxElement::operator=(AxElement other) noexcept {
    std::swap(m_kind, other.m_kind);
    std::swap(m_pid, other.m_pid);
    std::swap(m_windowId, other.m_windowId);
    std::swap(m_accessible, other.m_accessible);
    return *this;
}

AxElement::~AxElement() {
    if (m_accessible) {
        g_object_unref(m_accessible);
    }
}

// Only records the pid; whether such a process exists shows when an attribute is asked for.
AxElement AxElement::application(qint32 pid) {
    AxElement element;
    element.m_kind = Kind::Application;
    element.m_pid = pid;
    return element;
}

// `knownPid` is a fallback for pid() when the window itself names no process; 0 stands for not
// known.
AxElement AxElement::window(std::uint32_t windowId, qint32 knownPid) {
    AxElement element;
    element.m_kind = Kind::Window;
    element.m_windowId = windowId;
    element.m_pid = knownPid;
    return element;
}

// Adds a reference for the element, so the caller keeps its own and still has to release it.
AxElement AxElement::accessible(AtspiAccessible* accessible) {
    AxElement element;
    element.m_kind = Kind::Accessible;
    element.m_accessible = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    return element;
}

std::optional<qint32> AxElement::pid() const {
    switch (m_kind) {
        case Kind::Application:
            return m_pid;
        case Kind::Window:
            // What the window says now goes before the remembered pid, which may be absent or out
            // of date.
            if (const std::optional<qint32> owner = X11Workspace::shared().windowPid(m_windowId)) {
                return owner;
            }
            return m_pid != 0 ? std::optional<qint32>(m_pid) : std::nullopt;
        case Kind::Accessible:
            return accessiblePid(m_accessible);
    }
    return std::nullopt;
}

// Serves operator== as well as hash tables, so it must be built from just what identifies an
// element of its kind. With pid 41 an application gives -42, and with pid 0 it gives -1, still
// below zero.
std::size_t AxElement::hash() const {
    switch (m_kind) {
        case Kind::Application:
            // Negative, so an application's hash never equals a window id's.
            return std::hash<qint64>{}(-static_cast<qint64>(m_pid) - 1);
        case Kind::Window:
            return std::hash<std::uint32_t>{}(m_windowId);
        case Kind::Accessible: {
            // busObject() is empty only for the other kinds, so it can be dereferenced here.
            const AxBusObject object = *busObject();
            // Neither a bus name nor an object path can contain a space, so the joined text keeps
            // the two parts apart.
            return qHash(object.busName + ' ' + object.path);
        }
    }
    return 0;
}

// Reads fields that libatspi already holds, without a call to the application, so it answers even
// when that application hangs. An accessible without an application gets an empty bus name.
std::optional<AxBusObject> AxElement::busObject() const {
    if (m_kind != Kind::Accessible) {
        return std::nullopt;
    }
    const AtspiObject* object = ATSPI_OBJECT(m_accessible);
    return AxBusObject{object->app ? QByteArray(object->app->bus_name) : QByteArray(),
                       QByteArray(object->path)};
}

// The kind is compared first, then what hash() covers. A window's remembered pid plays no part:
// window 5 with pid 10 equals window 5 with pid 0.
bool AxElement::operator==(const AxElement& other) const {
    return m_kind == other.m_kind && hash() == other.hash();
}

// Each kind has its own reader with its own set of names, so the same name can be answered by one
// kind and be invalid for another.
QVariant AxElement::attribute(const QString& name) const {
    switch (m_kind) {
        case Kind::Application:
            return applicationAttribute(name);
        case Kind::Window:
            return windowAttribute(name);
        case Kind::Accessible:
            return accessibleAttribute(name);
    }
    return {};
}

// Answers from X11Workspace except for the focused element, which needs the accessibility bus.
QVariant AxElement::applicationAttribute(const QString& name) const {
    X11Workspace& workspace = X11Workspace::shared();
    if (name == QLatin1String(AxAttribute::kRole)) {
        return QStringLiteral("AXApplication");
    }
    if (name == QLatin1String(AxAttribute::kTitle)) {
        const std::optional<RunningApplication> application = workspace.applicationWithPid(m_pid);
        return application ? QVariant(application->name) : QVariant();
    }
    // An application's children are its X11 windows, so both names give the same list. It is
    // empty, not invalid, when the process has no window.
    if (name == QLatin1String(AxAttribute::kChildren) || name == QLatin1String(AxAttribute::kWindows)) {
        QList<AxElement> windows;
        for (const X11Workspace::WindowId window : workspace.clientList()) {
            if (workspace.windowPid(window) == m_pid) {
                windows.append(AxElement::window(window));
            }
        }
        return elementList(windows);
    }
    if (name == QLatin1String(AxAttribute::kMainWindow)) {
        const QList<X11Workspace::WindowId> stacking = workspace.stackingOrder();
        // Goes through the stacking order from its end and takes the first normal window of this
        // process. With 11 normal, 12 normal and 13 a dialog, the answer is 12.
        for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
            if (workspace.windowPid(*it) == m_pid &&
                workspace.windowType(*it) == X11Workspace::WindowType::Normal) {
                return QVariant::fromValue(AxElement::window(*it));
            }
        }
        return {};
    }
    if (name == QLatin1String(AxAttribute::kFocusedWindow)) {
        const X11Workspace::WindowId active = workspace.activeWindow();
        // 0 means that no window is active. An active window of another process gives an invalid
        // QVariant, not that window.
        return active != 0 && workspace.windowPid(active) == m_pid
                   ? QVariant::fromValue(AxElement::window(active))
                   : QVariant();
    }
    if (name == QLatin1String(AxAttribute::kFocusedUIElement)) {
        // The application's tree on the accessibility bus; a process without one has no focus to report.
        const AtspiRef application(atspiApplicationOfPid(m_pid));
        return application.object ? QVariant::fromValue(AxElement::accessible(application.object))
                                  : QVariant();
    }
    if (name == QLatin1String(AxAttribute::kFrontmost)) {
        // An active window whose process is not known compares unequal, so the answer is false.
        return workspace.windowPid(workspace.activeWindow()) == m_pid;
    }
    return {};
}

QVariant AxElement::windowAttribute(const QString& name) const {
    X11Workspace& workspace = X11Workspace::shared();
    const std::optional<qint32> owner = workspace.windowPid(m_windowId);
    // A window that has left the client list answers no attribute at all, and neither does one
    // that names no process. The remembered pid is not consulted here, unlike in pid().
    if (!owner || !workspace.clientList().contains(m_windowId)) {
        return {};
    }
    const X11Workspace::WindowType type = workspace.windowType(m_windowId);
    if (name == QLatin1String(AxAttribute::kRole)) {
        // The file manager's desktop reads as the scroll area that holds its icons.
        return type == X11Workspace::WindowType::Desktop ? QStringLiteral("AXScrollArea")
                                                         : QStringLiteral("AXWindow");
    }
    // Only normal, dialog and utility windows have a subrole of their own; the desktop and other
    // types read as unknown.
    if (name == QLatin1String(AxAttribute::kSubrole)) {
        switch (type) {
            case X11Workspace::WindowType::Normal:
                return QString::fromLatin1(AxAttribute::kStandardWindowSubrole);
            case X11Workspace::WindowType::Dialog:
                return QStringLiteral("AXDialog");
            case X11Workspace::WindowType::Utility:
                return QStringLiteral("AXFloatingWindow");
            default:
                return QStringLiteral("AXUnknown");
        }
    }
    if (name == QLatin1String(AxAttribute::kTitle)) {
        return workspace.windowTitle(m_windowId);
    }
    if (name == QLatin1String(AxAttribute::kPosition) || name == QLatin1String(AxAttribute::kSize)) {
        const std::optional<QRect> frame = workspace.windowFrame(m_windowId);
        // The window can close between the check above and this call, so the frame may be missing.
        if (!frame) {
            return {};
        }
        return name == QLatin1String(AxAttribute::kPosition) ? QVariant(QPointF(frame->topLeft()))
                                                             : QVariant(QSizeF(frame->size()));
    }
    // The frame's buttons have no elements of their own; the window stands for each button it allows.
    const std::pair<const char*, X11Workspace::WindowAction> buttons[] = {
        {AxAttribute::kCloseButton, X11Workspace::WindowAction::Close},
        {AxAttribute::kMinimizeButton, X11Workspace::WindowAction::Minimize},
        {AxAttribute::kZoomButton, X11Workspace::WindowAction::Maximize}};
    for (const auto& [button, action] : buttons) {
        if (name == QLatin1String(button)) {
            // The attribute's presence is the answer to whether the action is allowed: an invalid
            // QVariant means the window has no such button.
            return workspace.windowAllows(m_windowId, action) ? QVariant::fromValue(*this) : QVariant();
        }
    }
    // Must follow the same rule as the application's kMainWindow, or the window named there would
    // deny being the main one. The loop stops at the first normal window of the process, whether
    // or not it is this one.
    if (name == QLatin1String(AxAttribute::kMain)) {
        const QList<X11Workspace::WindowId> stacking = workspace.stackingOrder();
        for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
            if (workspace.windowPid(*it) == owner &&
                workspace.windowType(*it) == X11Workspace::WindowType::Normal) {
                return *it == m_windowId;
            }
        }
        // The process has no normal window, so none of its windows is the main one.
        return false;
    }
    if (name == QLatin1String(AxAttribute::kFocused)) {
        return workspace.activeWindow() == m_windowId;
    }
    if (name == QLatin1String(AxAttribute::kMinimized)) {
        return workspace.windowHidden(m_windowId);
    }
    if (name == QLatin1String(AxAttribute::kModal)) {
        return workspace.windowModal(m_windowId);
    }
    if (name == QLatin1String(AxAttribute::kTopLevelElement)) {
        return QVariant::fromValue(*this);
    }
    if (name == QLatin1String(AxAttribute::kParent)) {
        return QVariant::fromValue(AxElement::application(*owner));
    }
    if (name == QLatin1String(AxAttribute::kChildren)) {
        // Here the tree passes from X11 to AT-SPI: the frame is searched by title, and its direct
        // children become the window's. The frame itself is left out, because the window already
        // stands for it. Without a matching frame the list is empty but valid.
        QList<AxElement> children;
        const AtspiRef frame(frameOfWindow(*owner, workspace.windowTitle(m_windowId)));
        if (frame.object) {
            forEachAccessibleChild(frame.object, [&children](AtspiAccessible* child) {
                children.append(AxElement::accessible(child));
                return true;
            });
        }
        return elementList(children);
    }
    return {};
}

// Asks the accessible through libatspi. Only the parent attribute also turns to X11Workspace, to
// lead back to a window.
QVariant AxElement::accessibleAttribute(const QString& name) const {
    if (name == QLatin1String(AxAttribute::kRole)) {
        return axRoleOfAccessible(m_accessible);
    }
    if (name == QLatin1String(AxAttribute::kTitle)) {
        return accessibleName(m_accessible);
    }
    if (name == QLatin1String(AxAttribute::kValue)) {
        return accessibleValue(m_accessible);
    }
    if (name == QLatin1String(AxAttribute::kFocused)) {
        return accessibleHasState(m_accessible, ATSPI_STATE_FOCUSED);
    }
    if (name == QLatin1String(AxAttribute::kChildren)) {
        QList<AxElement> children;
        forEachAccessibleChild(m_accessible, [&children](AtspiAccessible* child) {
            // AxElement::accessible() takes its own reference, so the element outlives the one
            // dropped after this visit.
            children.append(AxElement::accessible(child));
            return true;
        });
        return elementList(children);
    }
    if (name == QLatin1String(AxAttribute::kPosition) || name == QLatin1String(AxAttribute::kSize)) {
        // An accessible without a component interface has no place on the screen, so position and
        // size stay invalid.
        AtspiComponent* component = atspi_accessible_get_component_iface(m_accessible);
        if (!component) {
            return {};
        }
        GError* error = nullptr;
        // Asks for screen coordinates, not ones relative to the window. One call delivers the
        // whole rectangle, of which the attribute uses half.
        AtspiRect* extents = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        QVariant result;
        if (extents && !error) {
            result = name == QLatin1String(AxAttribute::kPosition)
                         ? QVariant(QPointF(extents->x, extents->y))
                         : QVariant(QSizeF(extents->width, extents->height));
        }
        g_clear_error(&error);
        // The rectangle is a boxed copy owned here and is freed even when an error made it
        // unusable.
        if (extents) {
            g_boxed_free(ATSPI_TYPE_RECT, extents);
        }
        return result;
    }
    if (name == QLatin1String(AxAttribute::kParent)) {
        GError* error = nullptr;
        const AtspiRef parent(atspi_accessible_get_parent(m_accessible, &error));
        g_clear_error(&error);
        // The owner is read from this element and not from the parent. Without it neither the
        // application nor the window could be named, so the parent stays invalid.
        const std::optional<qint32> owner = accessiblePid(m_accessible);
        if (!parent.object || !owner) {
            return {};
        }
        // This element is itself a top-level frame, so its parent is given as the application
        // element and not as an accessible.
        if (accessibleRole(parent.object) == ATSPI_ROLE_APPLICATION) {
            return QVariant::fromValue(AxElement::application(*owner));
        }
        // A child of a top-level frame climbs to the X11 window of that frame, when the window is found.
        const AtspiRef grandparent(atspi_accessible_get_parent(parent.object, &error));
        g_clear_error(&error);
        // Take button, panel, frame, application. For the panel the grandparent is the
        // application, so the frame is swapped for its X11 window. For the button the grandparent
        // is the frame, so the panel is returned below.
        if (grandparent.object && accessibleRole(grandparent.object) == ATSPI_ROLE_APPLICATION) {
            if (const std::optional<std::uint32_t> window =
                    windowOfFrame(*owner, accessibleName(parent.object))) {
                return QVariant::fromValue(AxElement::window(*window));
            }
        }
        // Also the fallback for a frame whose X11 window is not found: its accessible is returned,
        // so the climb can still go on.
        return QVariant::fromValue(AxElement::accessible(parent.object));
    }
    return {};
}
