#include "platform/desktop/ax_tree_reader.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char kAccessibleInterface[] = "org.a11y.atspi.Accessible";
constexpr char kTextInterface[] = "org.a11y.atspi.Text";
constexpr char kNullPath[] = "/org/a11y/atspi/null";
// Siblings read together: enough that a long list costs few round trips, few enough that a walk which
// stops at its text budget leaves little read for nothing.
constexpr int kRunLength = 200;
// Longer lists of children are asked for a place at a time: some applications (Qt's) look each child up
// by walking the whole list, so one call for all of them takes time that grows with the list's square.
constexpr int kListedChildrenLimit = 1000;

DBusMessage* methodCall(const QByteArray& busName, const QByteArray& path, const char* interface,
                        const char* method) {
    return dbus_message_new_method_call(busName.constData(), path.constData(), interface, method);
}

DBusMessage* propertyCall(const AxBusObject& object, const char* property) {
    DBusMessage* call = methodCall(object.busName, object.path, DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = kAccessibleInterface;
    if (call) {
        dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                 DBUS_TYPE_INVALID);
    }
    return call;
}

// Calls sent together and answered in any order; each answer, or its time-out, is waited for at the end.
class CallBatch {
public:
    explicit CallBatch(DBusConnection* connection) : m_connection(connection) {}
    CallBatch(const CallBatch&) = delete;
    CallBatch& operator=(const CallBatch&) = delete;
    ~CallBatch() {
        for (DBusPendingCall* pending : m_pending) {
            if (pending) {
                dbus_pending_call_unref(pending);
            }
        }
        for (DBusMessage* reply : m_replies) {
            if (reply) {
                dbus_message_unref(reply);
            }
        }
    }

    /// Sends the call (and releases the message); returns the index its answer will have.
    int send(DBusMessage* message) {
        DBusPendingCall* pending = nullptr;
        if (message) {
            dbus_connection_send_with_reply(m_connection, message, &pending, AxElement::kCallTimeoutMs);
            dbus_message_unref(message);
        }
        m_pending.push_back(pending);
        return static_cast<int>(m_pending.size()) - 1;
    }
    void wait() {
        m_replies.assign(m_pending.size(), nullptr);
        for (std::size_t i = 0; i < m_pending.size(); ++i) {
            if (!m_pending[i]) {
                continue;
            }
            dbus_pending_call_block(m_pending[i]);
            m_replies[i] = dbus_pending_call_steal_reply(m_pending[i]);
        }
    }
    /// The arguments of the answer; false when the call failed or timed out.
    bool arguments(int index, DBusMessageIter* iterator) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_replies.size()) {
            return false;
        }
        DBusMessage* reply = m_replies[static_cast<std::size_t>(index)];
        return reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
               dbus_message_iter_init(reply, iterator);
    }

private:
    DBusConnection* m_connection;
    std::vector<DBusPendingCall*> m_pending;
    std::vector<DBusMessage*> m_replies;
};

// Steps into a variant, so a property's value reads like a plain answer.
void enterVariant(DBusMessageIter* iterator, DBusMessageIter* inside) {
    if (dbus_message_iter_get_arg_type(iterator) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(iterator, inside);
    } else {
        *inside = *iterator;
    }
}

std::optional<QString> readString(DBusMessageIter* iterator) {
    DBusMessageIter value;
    enterVariant(iterator, &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) {
        return std::nullopt;
    }
    const char* text = nullptr;
    dbus_message_iter_get_basic(&value, &text);
    return QString::fromUtf8(text);
}

template <typename Basic>
std::optional<Basic> readBasic(DBusMessageIter* iterator, int type) {
    if (dbus_message_iter_get_arg_type(iterator) != type) {
        return std::nullopt;
    }
    Basic value{};
    dbus_message_iter_get_basic(iterator, &value);
    return value;
}

// An (so) object reference.
std::optional<AxBusObject> readRef(DBusMessageIter* iterator) {
    if (dbus_message_iter_get_arg_type(iterator) != DBUS_TYPE_STRUCT) {
        return std::nullopt;
    }
    DBusMessageIter fields;
    dbus_message_iter_recurse(iterator, &fields);
    const std::optional<QString> busName = readString(&fields);
    dbus_message_iter_next(&fields);
    if (!busName || dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH) {
        return std::nullopt;
    }
    const char* path = nullptr;
    dbus_message_iter_get_basic(&fields, &path);
    return AxBusObject{busName->toUtf8(), QByteArray(path)};
}

// Walks the elements of the array the iterator points at.
template <typename Visit>
bool forEachInArray(DBusMessageIter* iterator, Visit visit) {
    if (dbus_message_iter_get_arg_type(iterator) != DBUS_TYPE_ARRAY) {
        return false;
    }
    DBusMessageIter element;
    dbus_message_iter_recurse(iterator, &element);
    while (dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID) {
        visit(&element);
        dbus_message_iter_next(&element);
    }
    return true;
}

std::optional<QList<AxBusObject>> readRefs(DBusMessageIter* iterator) {
    QList<AxBusObject> refs;
    const bool isArray = forEachInArray(iterator, [&refs](DBusMessageIter* element) {
        if (std::optional<AxBusObject> ref = readRef(element); ref && ref->path != kNullPath) {
            refs.append(std::move(*ref));
        }
    });
    return isArray ? std::optional<QList<AxBusObject>>(refs) : std::nullopt;
}

bool listsTextInterface(DBusMessageIter* iterator) {
    bool found = false;
    forEachInArray(iterator, [&found](DBusMessageIter* element) {
        found = found || readString(element) == QLatin1String(kTextInterface);
    });
    return found;
}

}  // namespace

struct AxTreeReader::CachedItem {
    quint32 role = ATSPI_ROLE_INVALID;
    QString name;
    bool hasText = false;
    QList<QByteArray> children;
    // Applications that list a count instead of the children leave out some of them, e.g. inside
    // elements that manage their own descendants; those lists are asked for.
    bool childrenComplete = true;
};

struct AxTreeReader::Element {
    // None until the parent's child at `index` has been asked for.
    std::optional<AxBusObject> ref;
    int index = 0;
    int depth = 0;
    Node parent = kWindow;
    // Gone between the parent's count and the question for it; it answers nothing.
    bool missing = false;
    bool described = false;
    quint32 role = ATSPI_ROLE_INVALID;
    QString name;
    bool hasText = false;
    // From the cache or listed in one call, else the number of children, whose places are asked for a run
    // at a time.
    std::optional<QList<AxBusObject>> childRefs;
    std::optional<int> childCount;
    std::optional<QList<Node>> children;
    bool textRead = false;
    std::optional<QString> text;
};

namespace {

// Both forms of the cache's items: the children listed, or their number with each item's parent and
// place in it.
constexpr char kListedChildrenItem[] = "((so)(so)(so)a(so)assusau)";
constexpr char kCountedChildrenItem[] = "((so)(so)(so)iiassusau)";

}  // namespace

std::unique_ptr<AxTreeReader> AxTreeReader::open(const AxElement& window, int depthLimit) {
    if (window.kind() != AxElement::Kind::Window) {
        return nullptr;
    }
    const QList<AxElement> frameChildren =
        window.attribute(QString::fromLatin1(AxAttribute::kChildren)).value<QList<AxElement>>();
    if (frameChildren.isEmpty() || !frameChildren.first().busObject()) {
        return nullptr;
    }
    DBusConnection* bus = atspi_get_a11y_bus();
    const QByteArray busName = frameChildren.first().busObject()->busName;
    if (!bus || busName.isEmpty()) {
        return nullptr;
    }
    CallBatch batch(bus);
    const int items =
        batch.send(methodCall(busName, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems"));
    batch.wait();
    DBusMessageIter answer;
    if (!batch.arguments(items, &answer) || dbus_message_iter_get_arg_type(&answer) != DBUS_TYPE_ARRAY) {
        return nullptr;
    }

    std::unique_ptr<AxTreeReader> reader(new AxTreeReader(window, depthLimit, busName));
    char* signature = dbus_message_iter_get_signature(&answer);
    const QByteArray itemSignature = QByteArray(signature).mid(1);
    dbus_free(signature);
    const bool listed = itemSignature == kListedChildrenItem;
    if (listed || itemSignature == kCountedChildrenItem) {
        struct Placed {
            int index;
            QByteArray path;
        };
        QHash<QByteArray, QList<Placed>> placedChildren;
        QHash<QByteArray, int> childCounts;
        forEachInArray(&answer, [&](DBusMessageIter* entry) {
            DBusMessageIter field;
            dbus_message_iter_recurse(entry, &field);
            const std::optional<AxBusObject> self = readRef(&field);
            dbus_message_iter_next(&field);  // the application
            dbus_message_iter_next(&field);
            const std::optional<AxBusObject> parent = readRef(&field);
            dbus_message_iter_next(&field);
            if (!self) {
                return;
            }
            CachedItem item;
            if (listed) {
                for (const AxBusObject& child : readRefs(&field).value_or(QList<AxBusObject>())) {
                    item.children.append(child.path);
                }
            } else {
                const int index = readBasic<dbus_int32_t>(&field, DBUS_TYPE_INT32).value_or(-1);
                dbus_message_iter_next(&field);
                childCounts.insert(self->path, readBasic<dbus_int32_t>(&field, DBUS_TYPE_INT32).value_or(0));
                if (parent && index >= 0) {
                    placedChildren[parent->path].append({index, self->path});
                }
            }
            dbus_message_iter_next(&field);
            item.hasText = listsTextInterface(&field);
            dbus_message_iter_next(&field);
            item.name = readString(&field).value_or(QString());
            dbus_message_iter_next(&field);
            item.role = readBasic<dbus_uint32_t>(&field, DBUS_TYPE_UINT32).value_or(ATSPI_ROLE_INVALID);
            reader->m_cache.insert(self->path, item);
        });
        for (auto it = reader->m_cache.begin(); it != reader->m_cache.end() && !listed; ++it) {
            QList<Placed> placed = placedChildren.value(it.key());
            std::sort(placed.begin(), placed.end(),
                      [](const Placed& a, const Placed& b) { return a.index < b.index; });
            for (const Placed& child : placed) {
                it->children.append(child.path);
            }
            it->childrenComplete = it->children.size() == childCounts.value(it.key());
        }
    }

    Element& windowElement = reader->m_elements.emplaceBack();
    windowElement.described = windowElement.textRead = true;
    QList<Node> windowChildren;
    for (const AxElement& child : frameChildren) {
        if (const std::optional<AxBusObject> object = child.busObject()) {
            windowChildren.append(
                reader->addElement(kWindow, static_cast<int>(windowChildren.size()), object));
        }
    }
    reader->m_elements[kWindow].children = windowChildren;
    return reader;
}

AxTreeReader::AxTreeReader(AxElement window, int depthLimit, QByteArray busName)
    : m_window(std::move(window)), m_depthLimit(depthLimit), m_busName(std::move(busName)) {}

AxTreeReader::~AxTreeReader() = default;

AxTreeReader::Node AxTreeReader::addElement(Node parent, int index, std::optional<AxBusObject> ref) {
    Element element;
    element.parent = parent;
    element.index = index;
    element.depth = m_elements[parent].depth + 1;
    if (ref) {
        locate(element, std::move(*ref));
    }
    m_elements.append(std::move(element));
    return static_cast<Node>(m_elements.size()) - 1;
}

void AxTreeReader::locate(Element& element, AxBusObject ref) {
    const auto cached = ref.busName == m_busName ? m_cache.constFind(ref.path) : m_cache.constEnd();
    if (cached != m_cache.constEnd()) {
        element.described = true;
        element.role = cached->role;
        element.name = cached->name;
        element.hasText = cached->hasText;
        if (cached->childrenComplete) {
            element.childRefs.emplace();
            for (const QByteArray& child : cached->children) {
                element.childRefs->append(AxBusObject{ref.busName, child});
            }
        }
    }
    element.ref = std::move(ref);
}

bool AxTreeReader::isRead(const Element& element) const {
    return element.missing || (element.ref && element.described && element.textRead &&
                               (element.childRefs || element.childCount || element.depth >= m_depthLimit));
}

bool AxTreeReader::isPassword(Node node) {
    if (node == kWindow) {
        return m_window.attribute(QString::fromLatin1(AxAttribute::kRole)) == QLatin1String("AXPasswordText");
    }
    readRunOf(node);
    return m_elements[node].role == ATSPI_ROLE_PASSWORD_TEXT;
}

std::optional<QString> AxTreeReader::value(Node node) {
    if (node == kWindow) {
        return windowText(AxAttribute::kValue);
    }
    readRunOf(node);
    return m_elements[node].text;
}

std::optional<QString> AxTreeReader::title(Node node) {
    if (node == kWindow) {
        return windowText(AxAttribute::kTitle);
    }
    readRunOf(node);
    return m_elements[node].name;
}

std::optional<QString> AxTreeReader::windowText(const char* attribute) const {
    const QVariant text = m_window.attribute(QString::fromLatin1(attribute));
    return text.metaType() == QMetaType::fromType<QString>() ? std::optional<QString>(text.toString())
                                                             : std::nullopt;
}

QList<AxTreeReader::Node> AxTreeReader::children(Node node) {
    if (!m_elements[node].children) {
        if (m_elements[node].depth >= m_depthLimit) {
            return {};
        }
        readRunOf(node);
        const int count = m_elements[node].childCount.value_or(0);
        if (!m_elements[node].childRefs && count > 0 && count <= kListedChildrenLimit) {
            listChildren(m_elements[node]);
        }
        QList<Node> made;
        if (const std::optional<QList<AxBusObject>> refs = m_elements[node].childRefs) {
            for (const AxBusObject& ref : *refs) {
                made.append(addElement(node, static_cast<int>(made.size()), ref));
            }
        } else {
            for (int i = 0; i < m_elements[node].childCount.value_or(0); ++i) {
                made.append(addElement(node, i, std::nullopt));
            }
        }
        m_elements[node].children = made;
    }
    return *m_elements[node].children;
}

void AxTreeReader::readRunOf(Node node) {
    if (isRead(m_elements[node])) {
        return;
    }
    const QList<Node>& siblings = *m_elements[m_elements[node].parent].children;
    QList<Node> run;
    for (qsizetype i = siblings.indexOf(node); i < siblings.size() && run.size() < kRunLength; ++i) {
        if (!isRead(m_elements[siblings[i]])) {
            run.append(siblings[i]);
        }
    }
    locateRun(run);
    describeRun(run);
    readTexts(run);
}

void AxTreeReader::listChildren(Element& element) {
    CallBatch batch(atspi_get_a11y_bus());
    const int call =
        batch.send(methodCall(element.ref->busName, element.ref->path, kAccessibleInterface, "GetChildren"));
    batch.wait();
    DBusMessageIter answer;
    if (batch.arguments(call, &answer)) {
        element.childRefs = readRefs(&answer);
    }
}

void AxTreeReader::locateRun(const QList<Node>& run) {
    CallBatch batch(atspi_get_a11y_bus());
    QList<std::pair<Node, int>> asked;
    for (const Node member : run) {
        const Element& element = m_elements[member];
        if (element.ref) {
            continue;
        }
        const AxBusObject& parent = *m_elements[element.parent].ref;
        DBusMessage* call = methodCall(parent.busName, parent.path, kAccessibleInterface, "GetChildAtIndex");
        const dbus_int32_t index = element.index;
        if (call) {
            dbus_message_append_args(call, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID);
        }
        asked.append({member, batch.send(call)});
    }
    batch.wait();
    for (const auto& [member, call] : asked) {
        DBusMessageIter answer;
        std::optional<AxBusObject> ref = batch.arguments(call, &answer) ? readRef(&answer) : std::nullopt;
        if (ref && ref->path != kNullPath) {
            locate(m_elements[member], std::move(*ref));
        } else {
            m_elements[member].missing = true;
        }
    }
}

void AxTreeReader::describeRun(const QList<Node>& run) {
    CallBatch batch(atspi_get_a11y_bus());
    struct Asked {
        Node node;
        int role = -1;
        int name = -1;
        int interfaces = -1;
        int childCount = -1;
    };
    QList<Asked> asked;
    for (const Node member : run) {
        const Element& element = m_elements[member];
        if (element.missing) {
            continue;
        }
        const AxBusObject& ref = *element.ref;
        Asked calls{member};
        if (!element.described) {
            calls.role = batch.send(methodCall(ref.busName, ref.path, kAccessibleInterface, "GetRole"));
            calls.name = batch.send(propertyCall(ref, "Name"));
            calls.interfaces =
                batch.send(methodCall(ref.busName, ref.path, kAccessibleInterface, "GetInterfaces"));
        }
        if (!element.childRefs && element.depth < m_depthLimit) {
            calls.childCount = batch.send(propertyCall(ref, "ChildCount"));
        }
        asked.append(calls);
    }
    batch.wait();
    for (const Asked& calls : asked) {
        Element& element = m_elements[calls.node];
        DBusMessageIter answer;
        if (!element.described) {
            element.described = true;
            if (batch.arguments(calls.role, &answer)) {
                element.role =
                    readBasic<dbus_uint32_t>(&answer, DBUS_TYPE_UINT32).value_or(ATSPI_ROLE_INVALID);
            }
            if (batch.arguments(calls.name, &answer)) {
                element.name = readString(&answer).value_or(QString());
            }
            element.hasText = batch.arguments(calls.interfaces, &answer) && listsTextInterface(&answer);
        }
        if (calls.childCount >= 0) {
            element.childCount = 0;
            if (batch.arguments(calls.childCount, &answer)) {
                DBusMessageIter count;
                enterVariant(&answer, &count);
                element.childCount =
                    std::max(0, readBasic<dbus_int32_t>(&count, DBUS_TYPE_INT32).value_or(0));
            }
        }
    }
}

void AxTreeReader::readTexts(const QList<Node>& run) {
    CallBatch batch(atspi_get_a11y_bus());
    QList<std::pair<Node, int>> asked;
    for (const Node member : run) {
        const Element& element = m_elements[member];
        // What a password field holds is never asked for.
        if (element.missing || element.textRead || !element.hasText ||
            element.role == ATSPI_ROLE_PASSWORD_TEXT) {
            continue;
        }
        DBusMessage* call = methodCall(element.ref->busName, element.ref->path, kTextInterface, "GetText");
        const dbus_int32_t start = 0;
        const dbus_int32_t end = -1;  // to the end
        if (call) {
            dbus_message_append_args(call, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID);
        }
        asked.append({member, batch.send(call)});
    }
    batch.wait();
    for (const auto& [member, call] : asked) {
        DBusMessageIter answer;
        if (batch.arguments(call, &answer)) {
            m_elements[member].text = readString(&answer);
        }
    }
    for (const Node member : run) {
        m_elements[member].textRead = true;
    }
}
