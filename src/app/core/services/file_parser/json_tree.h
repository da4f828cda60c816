#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ParseGuard;
class PromptText;

/// A JSON or YAML document held for writing out as JSON: scalars and keys as their JSON text in one
/// buffer, containers as runs of child ids (an object's as key, value pairs). A node may be the child
/// of many containers (a YAML alias), so a value used many times is held once but counted at every
/// use against kMaxStructuredNodes; nesting is checked against kMaxStructuredDepth. An object keeps
/// each key at its first place with its last value, through a hash once it has more than a few keys.
/// Built by events from a parser; every failure is a FileParseError naming `format`.
class JsonTree {
public:
    using Id = quint32;

    JsonTree(const char* format, ParseGuard& guard) : m_format(format), m_guard(guard) {}

    /// A scalar of that JSON text ("1", "\"a\""), not yet placed.
    Id addScalar(std::string_view jsonText);
    /// Opens an array or object: the values added next go into it, until close().
    void open(bool isObject);
    /// The key, as JSON text, of the next value added to the open object.
    void setKey(std::string_view jsonText);
    /// Whether the open container is an object waiting for a key.
    bool expectsKey() const;
    /// Places `value` in the open container, or makes it the document. `reused` when it was placed
    /// before (a YAML alias), so its values are counted again.
    void addValue(Id value, bool reused);
    /// Closes the open container; its id, not yet placed.
    Id close();
    /// Fails as a document nested past kMaxStructuredDepth.
    [[noreturn]] void failTooDeep() const;

    /// The document with two-space indentation as nlohmann::json::dump(2) writes it; "null" for none.
    void write(PromptText& out) const;

private:
    enum class Kind : quint8 { leaf, array, object };
    // Sixteen bytes: a document may hold a million of them.
    struct Node {
        // A leaf's text offset and length; a container's first child and child count.
        quint32 first = 0;
        quint32 count = 0;
        // The values it holds, itself included, every use counted (never past kMaxStructuredNodes);
        // and its nesting of containers.
        quint32 weight = 1;
        quint16 height = 0;
        Kind kind = Kind::leaf;
    };
    // An object's keys by their text: open addressing over (hash, place in the children) pairs, so a
    // look-up touches one slot and compares a key's text only when the hashes match.
    struct KeyIndex {
        // hash << 32 | (place / 2 + 1); 0 is an empty slot.
        std::vector<quint64> slots;
        std::size_t used = 0;
    };
    struct Frame {
        bool isObject = false;
        std::optional<Id> pendingKey{};
        std::vector<Id> children{};
        quint32 weight = 1;
        quint16 height = 0;
        // Key id → its place in `children`, once the object has more than kKeysScannedInPlace keys.
        std::optional<KeyIndex> keyIndex{};
    };

    std::string_view leafText(Id id) const;
    std::optional<std::size_t> placeOfKey(Frame& frame, Id key) const;
    void indexKey(KeyIndex& index, Id key, std::size_t place) const;
    void count(qint64 values);
    void writeNode(Id id, int depth, PromptText& out) const;

    const char* m_format;
    ParseGuard& m_guard;
    std::vector<Node> m_nodes;
    std::vector<Id> m_children;
    std::string m_text;
    std::vector<Frame> m_open;
    std::optional<Id> m_root;
    qint64 m_counted = 0;
};
