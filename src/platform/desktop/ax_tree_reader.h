#pragma once

#include "platform/desktop/ax_element.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

/// The accessible tree under one window, read over the accessibility bus in batches instead of one
/// call per attribute: first the application's whole cached tree in one call to its cache interface,
/// then what the cache leaves out (roles, names, child lists, texts) for a run of siblings at a time,
/// all calls of a run in flight together. Elements are read when first asked about, so a walk that
/// stops early reads little more than it used. Node 0 is the window; its own attributes are the
/// window element's.
class AxTreeReader {
public:
    using Node = int;
    static constexpr Node kWindow = 0;

    /// A reader for the window's tree down to `depthLimit` (the window is depth 0); none when the element
    /// is not a window with accessibles, or its application offers no cache interface.
    static std::unique_ptr<AxTreeReader> open(const AxElement& window, int depthLimit);
    ~AxTreeReader();
    AxTreeReader(const AxTreeReader&) = delete;
    AxTreeReader& operator=(const AxTreeReader&) = delete;

    /// True for a password field.
    bool isPassword(Node node);
    /// The text the element shows; none when it has no text or does not answer.
    std::optional<QString> value(Node node);
    /// The element's name; none when it does not answer.
    std::optional<QString> title(Node node);
    /// The element's children in order; empty below the depth limit or when it does not answer.
    QList<Node> children(Node node);

private:
    struct Element;
    struct CachedItem;

    AxTreeReader(AxElement window, int depthLimit, QByteArray busName);
    Node addElement(Node parent, int index, std::optional<AxBusObject> ref);
    void locate(Element& element, AxBusObject ref);
    void readRunOf(Node node);
    void listChildren(Element& element);
    void locateRun(const QList<Node>& run);
    void describeRun(const QList<Node>& run);
    void readTexts(const QList<Node>& run);
    bool isRead(const Element& element) const;
    std::optional<QString> windowText(const char* attribute) const;

    AxElement m_window;
    int m_depthLimit;
    QByteArray m_busName;
    QList<Element> m_elements;
    QHash<QByteArray, CachedItem> m_cache;
};
