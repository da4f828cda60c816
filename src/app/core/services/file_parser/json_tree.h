#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    /// The key of the next value added to the open object: a scalar added before (a YAML alias), whose
    /// text is not copied nor hashed again.
    void reuseKey(Id key);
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
    // look-up touches one slot and compares a key's text only when the hashes match. The hash is seeded
    // afresh in every process, so keys cannot be chosen to collide.
    struct KeyIndex {
        // hash << 32 | (place / 2 + 1); 0 is an empty slot.
        std::vector<quint64> slots;
        std::size_t used = 0;
    };
    static constexpr std::size_t kKeysScannedInPlace = 8;
    struct Frame {
        bool isObject = false;
        std::optional<Id> pendingKey{};
        quint32 pendingKeyHash = 0;
        std::vector<Id> children{};
        quint32 weight = 1;
        quint16 height = 0;
        // The hashes of the first kKeysScannedInPlace keys, looked through in place; past them every
        // key is in `keyIndex`.
        std::array<quint32, kKeysScannedInPlace> keyHashes{};
        std::optional<KeyIndex> keyIndex{};
    };

    std::string_view leafText(Id id) const;
    bool sameKey(Id stored, quint32 storedHash, Id key, quint32 hash) const;
    std::optional<std::size_t> placeOfKey(const Frame& frame, Id key, quint32 hash) const;
    void prefetchKeySlot() const;
    static void indexKey(KeyIndex& index, quint32 hash, std::size_t place);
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
    std::unordered_map<Id, quint32> m_reusedKeyHashes;
};
