#include "platform/desktop/x11_workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct DesktopFileEntry {
    QString id;
    QString name;
    QString icon;
};

// Name= and Icon= of the [Desktop Entry] group; localised keys are not read.
std::optional<DesktopFileEntry> readDesktopFileEntry(const QString& path, const QString& id) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    DesktopFileEntry entry{id, {}, {}};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup && line.startsWith(QLatin1String("Name="))) {
            entry.name = line.mid(5);
        } else if (inMainGroup && line.startsWith(QLatin1String("Icon="))) {
            entry.icon = line.mid(5);
        }
    }
    return entry;
}

std::optional<DesktopFileEntry> desktopFileForClass(const QString& instance, const QString& className) {
    QStringList ids;
    for (const QString& candidate : {className, instance, className.toLower(), instance.toLower()}) {
        if (!candidate.isEmpty() && !ids.contains(candidate)) {
            ids.append(candidate);
        }
    }
    for (const QString& id : ids) {
        const QString path =
            QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + QLatin1String(".desktop"));
        if (!path.isEmpty()) {
            return readDesktopFileEntry(path, id);
        }
    }
    return std::nullopt;
}

// The desktop file named by the window's class; `className` receives the class when given.
std::optional<DesktopFileEntry> desktopFileOfWindow(xcb_connection_t* connection, xcb_window_t window,
                                                    QString* className) {
    xcb_icccm_get_wm_class_reply_t windowClass;
    if (!xcb_icccm_get_wm_class_reply(connection, xcb_icccm_get_wm_class(connection, window), &windowClass,
                                      nullptr)) {
        return std::nullopt;
    }
    const QString instance = QString::fromLocal8Bit(windowClass.instance_name);
    const QString name = QString::fromLocal8Bit(windowClass.class_name);
    xcb_icccm_get_wm_class_reply_wipe(&windowClass);
    if (className) {
        *className = name;
    }
    return desktopFileForClass(instance, name);
}

QString processCommandName(qint32 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// _NET_WM_ICON holds width, height and width × height ARGB pixels, one icon after the other. Another
// client wrote it, so sizes are checked against what the property holds before anything is allocated.
QImage largestWindowIcon(const xcb_ewmh_get_wm_icon_reply_t& reply) {
    constexpr std::uint32_t kLargestWindowIconSide = 1024;
    const auto* start = static_cast<const std::uint32_t*>(xcb_get_property_value(reply._reply));
    const auto words = static_cast<std::ptrdiff_t>(xcb_get_property_value_length(reply._reply) / 4);
    QImage best;
    xcb_ewmh_wm_icon_iterator_t it = xcb_ewmh_get_wm_icon_iterator(&reply);
    for (; it.rem; xcb_ewmh_get_wm_icon_next(&it)) {
        if (it.width == 0 || it.height == 0 || it.width > kLargestWindowIconSide ||
            it.height > kLargestWindowIconSide ||
            (it.data - start) + static_cast<std::ptrdiff_t>(it.width) * it.height > words) {
            break;
        }
        if (static_cast<qint64>(it.width) * it.height <= static_cast<qint64>(best.width()) * best.height()) {
            continue;
        }
        QImage image(static_cast<int>(it.width), static_cast<int>(it.height), QImage::Format_ARGB32);
        for (std::uint32_t row = 0; row < it.height; ++row) {
            auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(static_cast<int>(row)));
            for (std::uint32_t column = 0; column < it.width; ++column) {
                line[column] = it.data[row * it.width + column];
            }
        }
        best = image;
    }
    return best;
}

}  // namespace

struct X11Workspace::Connection {
    xcb_connection_t* connection = nullptr;
    // Root property changes arrive on a connection of their own that never reads replies, so none
    // of them waits unseen in xcb's queue while the socket stays quiet.
    xcb_connection_t* events = nullptr;
    xcb_ewmh_connection_t ewmh{};
    xcb_window_t root = 0;
    QSocketNotifier* notifier = nullptr;
};

X11Workspace::X11Workspace(QObject* parent) : QObject(parent) {
    if (QGuiApplication::platformName() == QLatin1String("wayland") ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stdout,
                     "⚠️ X11Workspace: No X11 display; focus, windows and screens are not reported\n");
        std::fflush(stdout);
        return;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        std::fprintf(stdout,
                     "⚠️ X11Workspace: The X11 display could not be reached; nothing is reported\n");
        std::fflush(stdout);
        return;
    }
    m_x = std::make_unique<Connection>();
    m_x->connection = connection;
    m_x->root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &m_x->ewmh);
    xcb_ewmh_init_atoms_replies(&m_x->ewmh, cookies, nullptr);

    m_x->events = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(m_x->events)) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_x->events, m_x->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_x->events);
        m_x->notifier =
            new QSocketNotifier(xcb_get_file_descriptor(m_x->events), QSocketNotifier::Read, this);
        connect(m_x->notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
    }
    m_activeWindow = activeWindow();
    m_frontmostPid = windowPid(m_activeWindow);
    for (const WindowId window : clientList()) {
        watchClient(window);
    }
    // What arrived while the clients were being watched is already in xcb's queue.
    readEvents();
}

X11Workspace::~X11Workspace() {
    if (m_x) {
        xcb_ewmh_connection_wipe(&m_x->ewmh);
        xcb_disconnect(m_x->connection);
        xcb_disconnect(m_x->events);
    }
}

X11Workspace& X11Workspace::shared() {
    static auto* workspace = new X11Workspace(QCoreApplication::instance());
    return *workspace;
}

bool X11Workspace::connected() const {
    return m_x && !xcb_connection_has_error(m_x->connection);
}

void X11Workspace::readEvents() {
    if (!connected()) {
        return;
    }
    // Taking on a new client flushes the event connection, and xcb reads whatever the server has sent
    // meanwhile into its queue, where the socket notifier never sees it: each round ends by looking
    // again until a look finds nothing.
    while (readEventRound()) {
    }
}

bool X11Workspace::readEventRound() {
    bool activeChanged = false;
    bool desktopChanged = false;
    bool clientsChanged = false;
    bool anyEvent = false;
    QList<WindowId> reshaped;
    QList<std::pair<WindowId, xcb_atom_t>> clientProperties;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->events)) {
        anyEvent = true;
        const auto type = event->response_type & ~0x80;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (property->window == m_x->root) {
                activeChanged |= property->atom == m_x->ewmh._NET_ACTIVE_WINDOW;
                desktopChanged |= property->atom == m_x->ewmh._NET_CURRENT_DESKTOP;
                clientsChanged |= property->atom == m_x->ewmh._NET_CLIENT_LIST;
            } else {
                clientProperties.append({property->window, property->atom});
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (!reshaped.contains(configure->window)) {
                reshaped.append(configure->window);
            }
        }
        std::free(event);
    }
    if (clientsChanged) {
        handleClientListChange();
    }
    for (const WindowId window : reshaped) {
        handleClientGeometry(window);
    }
    for (const auto& [window, atom] : clientProperties) {
        handleClientProperty(window, atom);
    }
    if (activeChanged) {
        handleActiveWindowChange();
    }
    if (desktopChanged) {
        Q_EMIT activeSpaceChanged();
    }
    return anyEvent;
}

void X11Workspace::watchClient(WindowId window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_x->events, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_x->events);
    m_clients.insert(window, ClientState{windowPid(window).value_or(0), windowFrame(window).value_or(QRect()),
                                         windowHidden(window)});
}

void X11Workspace::handleClientListChange() {
    const QList<WindowId> clients = clientList();
    for (const WindowId window : m_clients.keys()) {
        if (!clients.contains(window)) {
            const qint32 pid = m_clients.take(window).pid;
            Q_EMIT windowChanged(window, pid, WindowChange::Destroyed);
        }
    }
    for (const WindowId window : clients) {
        if (!m_clients.contains(window)) {
            watchClient(window);
            Q_EMIT windowChanged(window, m_clients.value(window).pid, WindowChange::Created);
        }
    }
}

void X11Workspace::handleClientGeometry(WindowId window) {
    const auto client = m_clients.find(window);
    if (client == m_clients.end()) {
        return;
    }
    const std::optional<QRect> frame = windowFrame(window);
    if (!frame || *frame == client->frame) {
        return;
    }
    const bool resized = frame->size() != client->frame.size();
    const bool moved = frame->topLeft() != client->frame.topLeft();
    client->frame = *frame;
    const qint32 pid = client->pid;
    if (moved) {
        Q_EMIT windowChanged(window, pid, WindowChange::Moved);
    }
    if (resized) {
        Q_EMIT windowChanged(window, pid, WindowChange::Resized);
    }
}

void X11Workspace::handleClientProperty(WindowId window, std::uint32_t atom) {
    const auto client = m_clients.find(window);
    if (client == m_clients.end()) {
        return;
    }
    const qint32 pid = client->pid;
    if (atom == m_x->ewmh._NET_WM_NAME || atom == XCB_ATOM_WM_NAME) {
        Q_EMIT windowChanged(window, pid, WindowChange::TitleChanged);
    } else if (atom == m_x->ewmh._NET_WM_STATE) {
        const bool hidden = windowHidden(window);
        if (hidden != client->hidden) {
            client->hidden = hidden;
            Q_EMIT windowChanged(window, pid, hidden ? WindowChange::Minimized : WindowChange::Restored);
        }
    }
}

void X11Workspace::handleActiveWindowChange() {
    const WindowId active = activeWindow();
    const std::optional<qint32> pid = windowPid(active);
    if (active != m_activeWindow) {
        m_activeWindow = active;
        if (active != 0 && pid) {
            Q_EMIT windowChanged(active, *pid, WindowChange::Activated);
        }
    }
    // Handing the focus from one window to the next, the window manager may clear the active window
    // first: the application stays in front until another window becomes active.
    if (active == 0 || pid == m_frontmostPid) {
        return;
    }
    const QList<WindowId> clients = clientList();
    const std::optional<RunningApplication> previous =
        m_frontmostPid ? describe(*m_frontmostPid, clients) : std::nullopt;
    m_frontmostPid = pid;
    if (previous) {
        Q_EMIT applicationDeactivated(*previous);
    }
    if (pid) {
        if (const std::optional<RunningApplication> current = describe(*pid, clients)) {
            Q_EMIT applicationActivated(*current);
        }
    }
}

QImage X11Workspace::grabScreenArea(const QRect& area) {
    if (!connected()) {
        return {};
    }
    xcb_get_geometry_reply_t* root =
        xcb_get_geometry_reply(m_x->connection, xcb_get_geometry(m_x->connection, m_x->root), nullptr);
    if (!root) {
        return {};
    }
    const QRect clipped = area.intersected(QRect(0, 0, root->width, root->height));
    std::free(root);
    return clipped.isEmpty() ? QImage() : imageOf(m_x->root, clipped);
}

QImage X11Workspace::grabWindow(WindowId window) {
    if (!connected() || windowHidden(window)) {
        return {};
    }
    const WindowId topLevel = topLevelOf(window);
    xcb_get_geometry_reply_t* screen =
        xcb_get_geometry_reply(m_x->connection, xcb_get_geometry(m_x->connection, m_x->root), nullptr);
    xcb_get_geometry_reply_t* geometry =
        topLevel == 0
            ? nullptr
            : xcb_get_geometry_reply(m_x->connection, xcb_get_geometry(m_x->connection, topLevel), nullptr);
    QRect placed;
    bool onScreen = false;
    if (screen && geometry) {
        placed = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                       geometry->height + 2 * geometry->border_width);
        onScreen = QRect(0, 0, screen->width, screen->height).contains(placed);
    }
    std::free(screen);
    std::free(geometry);
    xcb_query_tree_reply_t* tree =
        onScreen ? xcb_query_tree_reply(m_x->connection, xcb_query_tree(m_x->connection, m_x->root), nullptr)
                 : nullptr;
    if (!tree) {
        return {};
    }
    // The root's children come from the bottom of the stack to its top; what another application shows
    // above the window would be in its picture.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    int above = 0;
    while (above < count && children[above] != topLevel) {
        ++above;
    }
    bool shown = false;
    bool covered = false;
    for (int index = above; index < count && !covered; ++index) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_x->connection, xcb_get_window_attributes(m_x->connection, children[index]), nullptr);
        // A window that only takes input draws nothing over the one below.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                              attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        std::free(attributes);
        if (index == above) {
            shown = viewable;
            covered = !viewable;
        } else if (viewable && !topLevelIsOurs(children[index])) {
            const std::optional<QRect> other = windowFrame(children[index]);
            covered = other && other->intersects(placed);
        }
    }
    std::free(tree);
    if (!shown || covered) {
        return {};
    }
    return imageOf(topLevel, QRect(QPoint(0, 0), placed.size()));
}

X11Workspace::WindowId X11Workspace::topLevelOf(WindowId window) {
    for (int level = 0; level < 64 && window != 0; ++level) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_x->connection, xcb_query_tree(m_x->connection, window), nullptr);
        if (!tree) {
            return 0;
        }
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == m_x->root) {
            return window;
        }
        window = parent;
    }
    return 0;
}

bool X11Workspace::topLevelIsOurs(WindowId topLevel) {
    const auto own = static_cast<qint32>(QCoreApplication::applicationPid());
    if (windowPid(topLevel) == own) {
        return true;
    }
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(m_x->connection, xcb_query_tree(m_x->connection, topLevel), nullptr);
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool ours = false;
    for (int index = 0; index < xcb_query_tree_children_length(tree) && !ours; ++index) {
        ours = windowPid(children[index]) == own;
    }
    std::free(tree);
    return ours;
}

QImage X11Workspace::imageOf(WindowId drawable, const QRect& area) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_x->connection,
        xcb_get_image(m_x->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()),
                      ~0u),
        nullptr);
    if (!reply) {
        return {};
    }
    QImage image;
    const int length = xcb_get_image_data_length(reply);
    // Depths 24 and 32 come as 32-bit pixels, which is what every X server under the test desktop uses.
    if ((reply->depth == 24 || reply->depth == 32) && length == area.width() * area.height() * 4) {
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                       QImage::Format_RGB32)
                    .copy();
    }
    std::free(reply);
    return image;
}

X11Workspace::WindowId X11Workspace::activeWindow() {
    if (!connected()) {
        return 0;
    }
    xcb_window_t window = 0;
    if (!xcb_ewmh_get_active_window_reply(&m_x->ewmh, xcb_ewmh_get_active_window(&m_x->ewmh, 0), &window,
                                          nullptr)) {
        return 0;
    }
    return window;
}

QList<X11Workspace::WindowId> X11Workspace::clientList() {
    QList<WindowId> windows;
    xcb_ewmh_get_windows_reply_t reply;
    if (connected() && xcb_ewmh_get_client_list_reply(&m_x->ewmh, xcb_ewmh_get_client_list(&m_x->ewmh, 0),
                                                      &reply, nullptr)) {
        windows = QList<WindowId>(reply.windows, reply.windows + reply.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&reply);
    }
    return windows;
}

QList<X11Workspace::WindowId> X11Workspace::stackingOrder() {
    QList<WindowId> windows;
    xcb_ewmh_get_windows_reply_t reply;
    if (connected() && xcb_ewmh_get_client_list_stacking_reply(
                           &m_x->ewmh, xcb_ewmh_get_client_list_stacking(&m_x->ewmh, 0), &reply, nullptr)) {
        windows = QList<WindowId>(reply.windows, reply.windows + reply.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&reply);
    }
    return windows;
}

std::optional<qint32> X11Workspace::windowPid(WindowId window) {
    std::uint32_t pid = 0;
    if (!connected() || window == 0 ||
        !xcb_ewmh_get_wm_pid_reply(&m_x->ewmh, xcb_ewmh_get_wm_pid(&m_x->ewmh, window), &pid, nullptr)) {
        return std::nullopt;
    }
    return static_cast<qint32>(pid);
}

X11Workspace::WindowType X11Workspace::windowType(WindowId window) {
    if (!connected()) {
        return WindowType::Other;
    }
    xcb_ewmh_get_atoms_reply_t types;
    if (xcb_ewmh_get_wm_window_type_reply(&m_x->ewmh, xcb_ewmh_get_wm_window_type(&m_x->ewmh, window), &types,
                                          nullptr)) {
        std::optional<WindowType> type;
        const std::pair<xcb_atom_t, WindowType> known[] = {
            {m_x->ewmh._NET_WM_WINDOW_TYPE_NORMAL, WindowType::Normal},
            {m_x->ewmh._NET_WM_WINDOW_TYPE_DIALOG, WindowType::Dialog},
            {m_x->ewmh._NET_WM_WINDOW_TYPE_UTILITY, WindowType::Utility},
            {m_x->ewmh._NET_WM_WINDOW_TYPE_DESKTOP, WindowType::Desktop},
            {m_x->ewmh._NET_WM_WINDOW_TYPE_DOCK, WindowType::Dock}};
        // The first type the window lists that we know wins, as the window manager reads it.
        for (std::uint32_t i = 0; i < types.atoms_len && !type; ++i) {
            for (const auto& [atom, kind] : known) {
                if (types.atoms[i] == atom) {
                    type = kind;
                }
            }
        }
        xcb_ewmh_get_atoms_reply_wipe(&types);
        return type.value_or(WindowType::Other);
    }
    xcb_window_t owner = 0;
    if (xcb_icccm_get_wm_transient_for_reply(
            m_x->connection, xcb_icccm_get_wm_transient_for(m_x->connection, window), &owner, nullptr) &&
        owner != 0) {
        return WindowType::Dialog;
    }
    return WindowType::Normal;
}

QStringList X11Workspace::windowClass(WindowId window) {
    if (!connected()) {
        return {};
    }
    xcb_icccm_get_wm_class_reply_t windowClass;
    if (!xcb_icccm_get_wm_class_reply(m_x->connection, xcb_icccm_get_wm_class(m_x->connection, window),
                                      &windowClass, nullptr)) {
        return {};
    }
    const QStringList names{QString::fromLocal8Bit(windowClass.instance_name),
                            QString::fromLocal8Bit(windowClass.class_name)};
    xcb_icccm_get_wm_class_reply_wipe(&windowClass);
    return names;
}

QString X11Workspace::windowTitle(WindowId window) {
    if (!connected()) {
        return {};
    }
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&m_x->ewmh, xcb_ewmh_get_wm_name(&m_x->ewmh, window), &name, nullptr)) {
        const QString title = QString::fromUtf8(name.strings, static_cast<qsizetype>(name.strings_len));
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        return title;
    }
    xcb_icccm_get_text_property_reply_t legacy;
    if (xcb_icccm_get_wm_name_reply(m_x->connection, xcb_icccm_get_wm_name(m_x->connection, window), &legacy,
                                    nullptr)) {
        const QString title = QString::fromLocal8Bit(legacy.name, static_cast<qsizetype>(legacy.name_len));
        xcb_icccm_get_text_property_reply_wipe(&legacy);
        return title;
    }
    return {};
}

std::optional<QRect> X11Workspace::windowFrame(WindowId window) {
    if (!connected()) {
        return std::nullopt;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_x->connection, xcb_get_geometry(m_x->connection, window), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        m_x->connection, xcb_translate_coordinates(m_x->connection, window, m_x->root, 0, 0), nullptr);
    std::optional<QRect> frame;
    if (geometry && origin) {
        frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                    .marginsAdded(frameExtents(window).value_or(QMargins()));
    }
    std::free(geometry);
    std::free(origin);
    return frame;
}

std::optional<QMargins> X11Workspace::frameExtents(WindowId window) {
    xcb_ewmh_get_extents_reply_t extents;
    if (!connected() || !xcb_ewmh_get_frame_extents_reply(
                            &m_x->ewmh, xcb_ewmh_get_frame_extents(&m_x->ewmh, window), &extents, nullptr)) {
        return std::nullopt;
    }
    return QMargins(static_cast<int>(extents.left), static_cast<int>(extents.top),
                    static_cast<int>(extents.right), static_cast<int>(extents.bottom));
}

bool X11Workspace::windowAllows(WindowId window, WindowAction action) {
    if (!connected()) {
        return false;
    }
    xcb_ewmh_get_atoms_reply_t actions;
    if (!xcb_ewmh_get_wm_allowed_actions_reply(
            &m_x->ewmh, xcb_ewmh_get_wm_allowed_actions(&m_x->ewmh, window), &actions, nullptr)) {
        return false;
    }
    bool close = false;
    bool minimize = false;
    bool maximizeHorizontally = false;
    bool maximizeVertically = false;
    for (std::uint32_t i = 0; i < actions.atoms_len; ++i) {
        const xcb_atom_t atom = actions.atoms[i];
        close |= atom == m_x->ewmh._NET_WM_ACTION_CLOSE;
        minimize |= atom == m_x->ewmh._NET_WM_ACTION_MINIMIZE;
        maximizeHorizontally |= atom == m_x->ewmh._NET_WM_ACTION_MAXIMIZE_HORZ;
        maximizeVertically |= atom == m_x->ewmh._NET_WM_ACTION_MAXIMIZE_VERT;
    }
    xcb_ewmh_get_atoms_reply_wipe(&actions);
    switch (action) {
        case WindowAction::Close:
            return close;
        case WindowAction::Minimize:
            return minimize;
        case WindowAction::Maximize:
            return maximizeHorizontally && maximizeVertically;
    }
    return false;
}

bool X11Workspace::windowHidden(WindowId window) {
    return connected() && windowHasState(window, m_x->ewmh._NET_WM_STATE_HIDDEN);
}

bool X11Workspace::windowModal(WindowId window) {
    return connected() && windowHasState(window, m_x->ewmh._NET_WM_STATE_MODAL);
}

bool X11Workspace::windowHasState(WindowId window, std::uint32_t state) {
    xcb_ewmh_get_atoms_reply_t states;
    if (!xcb_ewmh_get_wm_state_reply(&m_x->ewmh, xcb_ewmh_get_wm_state(&m_x->ewmh, window), &states,
                                     nullptr)) {
        return false;
    }
    bool present = false;
    for (std::uint32_t i = 0; i < states.atoms_len; ++i) {
        present |= states.atoms[i] == state;
    }
    xcb_ewmh_get_atoms_reply_wipe(&states);
    return present;
}

std::optional<RunningApplication> X11Workspace::describe(qint32 pid, const QList<WindowId>& clients) {
    const bool ownProgram = pid == static_cast<qint32>(QCoreApplication::applicationPid());
    std::optional<WindowId> firstWindow;
    bool regular = false;
    for (const WindowId window : clients) {
        if (windowPid(window) != pid) {
            continue;
        }
        if (!firstWindow) {
            firstWindow = window;
        }
        if (!regular && windowType(window) == WindowType::Normal) {
            regular = !windowHasState(window, m_x->ewmh._NET_WM_STATE_SKIP_TASKBAR);
        }
    }
    if (ownProgram) {
        return RunningApplication{pid, QString::fromLatin1(kOwnName), QString::fromLatin1(kOwnBundleId),
                                  regular};
    }
    if (!firstWindow) {
        return std::nullopt;
    }
    RunningApplication application{pid, {}, {}, regular};
    QString className;
    const std::optional<DesktopFileEntry> entry =
        desktopFileOfWindow(m_x->connection, *firstWindow, &className);
    application.bundleId = entry ? entry->id : className;
    application.name = entry && !entry->name.isEmpty() ? entry->name
                       : !className.isEmpty()          ? className
                                                       : processCommandName(pid);
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    const std::optional<qint32> pid = windowPid(activeWindow());
    return pid ? describe(*pid, clientList()) : std::nullopt;
}

QList<RunningApplication> X11Workspace::runningApplications() {
    const QList<WindowId> clients = clientList();
    QList<qint32> pids;
    for (const WindowId window : clients) {
        const std::optional<qint32> pid = windowPid(window);
        if (pid && !pids.contains(*pid)) {
            pids.append(*pid);
        }
    }
    QList<RunningApplication> applications;
    for (const qint32 pid : pids) {
        if (std::optional<RunningApplication> application = describe(pid, clients)) {
            applications.append(*application);
        }
    }
    return applications;
}

std::optional<RunningApplication> X11Workspace::applicationWithPid(qint32 pid) {
    return describe(pid, clientList());
}

std::optional<RunningApplication> X11Workspace::desktopOwner() {
    for (const WindowId window : clientList()) {
        if (windowType(window) == WindowType::Desktop) {
            if (const std::optional<qint32> pid = windowPid(window)) {
                return applicationWithPid(*pid);
            }
        }
    }
    return std::nullopt;
}

QImage X11Workspace::applicationIcon(const RunningApplication& application) {
    const QList<WindowId> clients = clientList();
    for (const WindowId window : clients) {
        if (windowPid(window) != application.pid) {
            continue;
        }
        const std::optional<DesktopFileEntry> entry = desktopFileOfWindow(m_x->connection, window, nullptr);
        const QIcon themed = entry ? QIcon::fromTheme(entry->icon) : QIcon();
        const QList<QSize> sizes = themed.availableSizes();
        if (!themed.isNull() && !sizes.isEmpty()) {
            return themed.pixmap(sizes.last()).toImage();
        }
        xcb_ewmh_get_wm_icon_reply_t icon;
        if (xcb_ewmh_get_wm_icon_reply(&m_x->ewmh, xcb_ewmh_get_wm_icon(&m_x->ewmh, window), &icon,
                                       nullptr)) {
            const QImage image = largestWindowIcon(icon);
            xcb_ewmh_get_wm_icon_reply_wipe(&icon);
            if (!image.isNull()) {
                return image;
            }
        }
    }
    return {};
}
