/*
 * Builds a JSON value tree in flat arrays and writes it out indented: a leaf is a range of one
 * shared text buffer, a container a range of one shared list of child ids. The caller opens a
 * container, sets a key before each value of an object, and adds the values. Closing a container
 * only returns its id, which must then go through addValue to reach its parent or become the root.
 * Time, nesting and the total number of values are checked while building, so the recursive
 * writing works on a tree of bounded depth.
 */
#include "core/services/file_parser/json_tree.h"

#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"
#include "core/services/file_parser/prompt_text.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>

#include <algorithm>

namespace {

constexpr int kIndentWidth = 2;

// Cut to 32 bits, so different keys can share a hash: a match must be confirmed on the text.
quint32 keyHash(std::string_view text) {
    return quint32(qHash(QByteArrayView(text.data(), qsizetype(text.size())), QHashSeed::globalSeed()));
}

}  // namespace

JsonTree::Id JsonTree::addScalar(std::string_view jsonText) {
    m_guard.checkTime();
    const Id id = Id(m_nodes.size());
    // The offset is taken before the text is appended. Nothing is counted here, as keys are stored
    // this way too and only values go against the cap.
    m_nodes.push_back({.first = quint32(m_text.size()), .count = quint32(jsonText.size())});
    m_text.append(jsonText);
    return id;
}

void JsonTree::open(bool isObject) {
    if (int(m_open.size()) >= FileParserLimits::kMaxStructuredDepth) {
        failTooDeep();
    }
    // Counted on opening, so addValue must not count a container again when its id arrives after
    // close().
    count(1);
    m_open.push_back({.isObject = isObject});
}

void JsonTree::setKey(std::string_view jsonText) {
    const Id key = addScalar(jsonText);
    m_open.back().pendingKey = key;
    m_open.back().pendingKeyHash = keyHash(jsonText);
    prefetchKeySlot();
}

void JsonTree::reuseKey(Id key) {
    m_guard.checkTime();
    // A key used in many objects is hashed only once, on its first reuse.
    const auto hash = m_reusedKeyHashes.try_emplace(key, 0);
    if (hash.second) {
        hash.first->second = keyHash(leafText(key));
    }
    m_open.back().pendingKey = key;
    m_open.back().pendingKeyHash = hash.first->second;
    prefetchKeySlot();
}

void JsonTree::prefetchKeySlot() const {
    // In an object of many keys the slot is most likely not in the cache; reading it in now lets the
    // value be parsed while it arrives.
    const Frame& frame = m_open.back();
    if (frame.keyIndex) {
        const std::vector<quint64>& slots = frame.keyIndex->slots;
        __builtin_prefetch(&slots[frame.pendingKeyHash & (slots.size() - 1)]);
    }
}

bool JsonTree::expectsKey() const {
    return !m_open.empty() && m_open.back().isObject && !m_open.back().pendingKey;
}

void JsonTree::addValue(Id value, bool reused) {
    const Node& node = m_nodes[value];
    if (reused) {
        // A reused subtree was checked where it was first built, but here it may sit deeper, so
        // its height is added to the containers now open.
        if (int(m_open.size()) + node.height > FileParserLimits::kMaxStructuredDepth) {
            failTooDeep();
        }
        // Writing repeats a reused subtree in full, so its whole weight counts each time;
        // otherwise a few nested references could grow into a huge output.
        count(node.weight);
    } else if (node.kind == Kind::leaf) {
        count(1);
    }
    if (m_open.empty()) {
        m_root = value;
        return;
    }
    Frame& frame = m_open.back();
    frame.weight += node.weight;
    frame.height = std::max(frame.height, node.height);
    if (!frame.isObject) {
        frame.children.push_back(value);
        return;
    }
    const Id key = *frame.pendingKey;
    const quint32 hash = frame.pendingKeyHash;
    frame.pendingKey.reset();
    // A repeated key keeps its first place and takes the last value: a:1, b:2, a:3 is written as
    // a:3, b:2.
    if (const std::optional<std::size_t> place = placeOfKey(frame, key, hash)) {
        frame.children[*place + 1] = value;
        return;
    }
    const std::size_t place = frame.children.size();
    frame.children.push_back(key);
    frame.children.push_back(value);
    if (frame.keyIndex) {
        indexKey(*frame.keyIndex, hash, place);
    } else if (place / 2 < kKeysScannedInPlace) {
        frame.keyHashes[place / 2] = hash;
    } else {
        // Past the keys scanned in place, the hashes kept so far move into a table; from then on
        // keyHashes is no longer filled.
        frame.keyIndex = KeyIndex();
        for (std::size_t earlier = 0; earlier < place; earlier += 2) {
            indexKey(*frame.keyIndex, frame.keyHashes[earlier / 2], earlier);
        }
        indexKey(*frame.keyIndex, hash, place);
    }
}

JsonTree::Id JsonTree::close() {
    Frame frame = std::move(m_open.back());
    m_open.pop_back();
    const Id id = Id(m_nodes.size());
    m_nodes.push_back({.first = quint32(m_children.size()),
                       .count = quint32(frame.children.size()),
                       .weight = frame.weight,
                       .height = quint16(frame.height + 1),
                       .kind = frame.isObject ? Kind::object : Kind::array});
    // Children wait in the frame until now because inner containers close first and append their
    // own. For [1,[2]] the list becomes 2, then 1 and the inner array's id, so each range stays
    // unbroken.
    m_children.insert(m_children.end(), frame.children.begin(), frame.children.end());
    return id;
}

void JsonTree::failTooDeep() const {
    throw FileParseError(QStringLiteral("%1 nests deeper than %2 levels")
                             .arg(QLatin1StringView(m_format))
                             .arg(FileParserLimits::kMaxStructuredDepth));
}

void JsonTree::write(PromptText& out) const {
    if (!m_root) {
        out.append(u"null");
        return;
    }
    writeNode(*m_root, 0, out);
}

std::string_view JsonTree::leafText(Id id) const {
    const Node& node = m_nodes[id];
    return std::string_view(m_text).substr(node.first, node.count);
}

bool JsonTree::sameKey(Id stored, quint32 storedHash, Id key, quint32 hash) const {
    // The hashes first: they are at hand, while the stored key's id is one more read from memory.
    return storedHash == hash && (stored == key || leafText(stored) == leafText(key));
}

std::optional<std::size_t> JsonTree::placeOfKey(const Frame& frame, Id key, quint32 hash) const {
    if (!frame.keyIndex) {
        for (std::size_t place = 0; place < frame.children.size(); place += 2) {
            if (sameKey(frame.children[place], frame.keyHashes[place / 2], key, hash)) {
                return place;
            }
        }
        return std::nullopt;
    }
    const std::vector<quint64>& slots = frame.keyIndex->slots;
    // Linear probing ends at an empty slot, which exists because indexKey keeps at least half of
    // the table free.
    for (std::size_t slot = hash & (slots.size() - 1);; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == 0) {
            return std::nullopt;
        }
        // The low half holds the pair number plus one, so that zero can mean empty: place 6 is
        // stored as 4 and read back as 2 * (4 - 1).
        const std::size_t place = 2 * (std::size_t(quint32(slots[slot])) - 1);
        if (sameKey(frame.children[place], quint32(slots[slot] >> 32), key, hash)) {
            return place;
        }
    }
}

void JsonTree::indexKey(KeyIndex& index, quint32 hash, std::size_t place) {
    // The table starts at 64 slots and doubles, so its size stays a power of two, as the masks
    // require. The 33rd key makes 66 > 64 and grows it to 128.
    if (2 * (index.used + 1) > index.slots.size()) {
        std::vector<quint64> grown(std::max<std::size_t>(64, 2 * index.slots.size()), 0);
        for (const quint64 entry : index.slots) {
            if (entry != 0) {
                // The hash in the high half places the entry anew without reading the key's text.
                std::size_t slot = (entry >> 32) & (grown.size() - 1);
                while (grown[slot] != 0) {
                    slot = (slot + 1) & (grown.size() - 1);
                }
                grown[slot] = entry;
            }
        }
        index.slots = std::move(grown);
    }
    std::size_t slot = hash & (index.slots.size() - 1);
    while (index.slots[slot] != 0) {
        slot = (slot + 1) & (index.slots.size() - 1);
    }
    index.slots[slot] = quint64(hash) << 32 | quint64(place / 2 + 1);
    ++index.used;
}

void JsonTree::count(qint64 values) {
    m_counted += values;
    if (m_counted > FileParserLimits::kMaxStructuredNodes) {
        throw FileParseError(QStringLiteral("%1 holds more than %2 values")
                                 .arg(QLatin1StringView(m_format))
                                 .arg(FileParserLimits::kMaxStructuredNodes));
    }
}

void JsonTree::writeNode(Id id, int depth, PromptText& out) const {
    // Long enough for the deepest indent allowed, so each indent is a view of it and not a new
    // string.
    static const QString spaces(kIndentWidth * (FileParserLimits::kMaxStructuredDepth + 1), u' ');
    const Node& node = m_nodes[id];
    if (node.kind == Kind::leaf) {
        const std::string_view text = leafText(id);
        out.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
        return;
    }
    const bool isObject = node.kind == Kind::object;
    if (node.count == 0) {
        out.append(isObject ? u"{}" : u"[]");
        return;
    }
    const QStringView inner = QStringView(spaces).first(kIndentWidth * (depth + 1));
    out.append(isObject ? u"{\n" : u"[\n");
    // An object's children alternate key and value, so its count is twice its number of pairs.
    const std::size_t step = isObject ? 2 : 1;
    for (std::size_t at = 0; at < node.count; at += step) {
        out.append(inner);
        const Id child = m_children[node.first + at];
        if (isObject) {
            writeNode(child, depth + 1, out);
            out.append(u": ");
            writeNode(m_children[node.first + at + 1], depth + 1, out);
        } else {
            writeNode(child, depth + 1, out);
        }
        // With two pairs the count is 4: a comma follows at 0, as 2 < 4, but not at 2.
        out.append(at + step < node.count ? u",\n" : u"\n");
    }
    out.append(QStringView(spaces).first(kIndentWidth * depth));
    out.append(isObject ? u'}' : u']');
}
