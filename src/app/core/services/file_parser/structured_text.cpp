#include "core/services/file_parser/structured_text.h"

#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/guarded_xml_reader.h"
#include "core/services/file_parser/json_tree.h"
#include "core/services/file_parser/prompt_text.h"
#include "core/services/file_parser/utf8_text.h"

#include <QHash>
#include <QXmlStreamWriter>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>
#include <nlohmann/json.hpp>

#include <istream>
#include <set>
#include <streambuf>
#include <string>
#include <unordered_map>

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr int kStructuredIndent = 2;

// A YAML value that JSON cannot hold (a non-finite number, a non-scalar key).
struct YamlNotJson {};

std::string jsonText(const OrderedJson& scalar) {
    return scalar.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// nlohmann's SAX events into a JsonTree; a parse error stops the parse.
class JsonTreeBuilder {
public:
    explicit JsonTreeBuilder(JsonTree& tree) : m_tree(tree) {}

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(OrderedJson::number_integer_t value) { return scalar(value); }
    bool number_unsigned(OrderedJson::number_unsigned_t value) { return scalar(value); }
    bool number_float(OrderedJson::number_float_t value, const std::string&) { return scalar(value); }
    bool string(std::string& value) { return scalar(value); }
    bool binary(OrderedJson::binary_t&) { return false; }
    bool start_object(std::size_t) {
        m_tree.open(true);
        return true;
    }
    bool key(std::string& key) {
        m_tree.setKey(jsonText(key));
        return true;
    }
    bool end_object() { return end(); }
    bool start_array(std::size_t) {
        m_tree.open(false);
        return true;
    }
    bool end_array() { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool scalar(const OrderedJson& value) {
        m_tree.addValue(m_tree.addScalar(jsonText(value)), false);
        return true;
    }
    bool end() {
        m_tree.addValue(m_tree.close(), false);
        return true;
    }

    JsonTree& m_tree;
};

bool isDecimalDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `text` is a float of the YAML 1.2 core schema: [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isYamlFloat(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    const std::size_t exponent = text.find_first_of("eE");
    if (exponent != std::string_view::npos) {
        std::string_view power = text.substr(exponent + 1);
        if (!power.empty() && (power[0] == '-' || power[0] == '+')) {
            power.remove_prefix(1);
        }
        if (!isDecimalDigits(power)) {
            return false;
        }
        text = text.substr(0, exponent);
    }
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        return isDecimalDigits(text);
    }
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = text.substr(dot + 1);
    return whole.empty() ? isDecimalDigits(fraction)
                         : isDecimalDigits(whole) && (fraction.empty() || isDecimalDigits(fraction));
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

// Plain YAML scalars resolve as the YAML 1.2 core schema says; quoted or tagged ones stay text.
OrderedJson yamlScalarAsJson(const std::string& tag, const std::string& scalar) {
    if (tag != "?") {
        return scalar;
    }
    const std::string_view text(scalar);
    if (isOneOf(text, {"~", "null", "Null", "NULL", ""})) {
        return nullptr;
    }
    if (isOneOf(text, {"true", "True", "TRUE"})) {
        return true;
    }
    if (isOneOf(text, {"false", "False", "FALSE"})) {
        return false;
    }
    const std::string_view unsigned_ =
        !text.empty() && (text[0] == '-' || text[0] == '+') ? text.substr(1) : text;
    if (isDecimalDigits(unsigned_)) {
        bool ok = false;
        const qlonglong value = QByteArray::fromRawData(text.data(), qsizetype(text.size())).toLongLong(&ok);
        if (ok) {
            return value;
        }
        return QByteArray::fromRawData(text.data(), qsizetype(text.size())).toDouble();
    }
    const bool octal = text.starts_with("0o") && text.size() > 2 &&
                       text.find_first_not_of("01234567", 2) == std::string_view::npos;
    const bool hex = text.starts_with("0x") && text.size() > 2 &&
                     text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos;
    if (octal || hex) {
        bool ok = false;
        const qulonglong value = QByteArray::fromRawData(text.data() + 2, qsizetype(text.size() - 2))
                                     .toULongLong(&ok, octal ? 8 : 16);
        if (ok) {
            return value;
        }
        throw YamlNotJson{};
    }
    if (isYamlFloat(text)) {
        return QByteArray::fromRawData(text.data(), qsizetype(text.size())).toDouble();
    }
    if (isOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan",
                       ".NaN", ".NAN"})) {
        throw YamlNotJson{};
    }
    return scalar;
}

// yaml-cpp's events of one document into a JsonTree. An alias is the id of a node held once: of the
// container its anchor named, or of its scalar's JSON text as a value or as a key, made at its first use
// as either (keys of one text share one id, so comparing them never reads their text).
class YamlTreeBuilder : public YAML::EventHandler {
public:
    explicit YamlTreeBuilder(JsonTree& tree) : m_tree(tree) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override {
        if (anchor != YAML::NullAnchor) {
            m_anchoredScalars[anchor] = {};
        }
        addScalar(std::nullopt);
    }
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
        if (m_openAnchors.contains(anchor)) {
            // An alias inside the node it names nests without end.
            m_tree.failTooDeep();
        }
        if (const auto scalar = m_anchoredScalars.find(anchor); scalar != m_anchoredScalars.end()) {
            addAnchoredScalar(scalar->second);
            return;
        }
        const auto container = m_anchoredContainers.find(anchor);
        if (container == m_anchoredContainers.end() || m_tree.expectsKey()) {
            throw YamlNotJson{};
        }
        m_tree.addValue(container->second, true);
    }
    void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& value) override {
        const Scalar scalar{tag, value};
        if (anchor != YAML::NullAnchor) {
            m_anchoredScalars[anchor] = {.scalar = scalar};
        }
        addScalar(scalar);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        start(false, anchor);
    }
    void OnSequenceEnd() override { end(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        start(true, anchor);
    }
    void OnMapEnd() override { end(); }

private:
    struct Scalar {
        std::string tag;
        std::string value;
    };
    // An anchored scalar, nothing for a null, and the nodes its aliases use.
    struct AnchoredScalar {
        std::optional<Scalar> scalar{};
        std::optional<JsonTree::Id> value{};
        std::optional<JsonTree::Id> key{};
    };

    void addAnchoredScalar(AnchoredScalar& anchored) {
        if (m_tree.expectsKey()) {
            if (!anchored.scalar) {
                throw YamlNotJson{};
            }
            if (!anchored.key) {
                const std::string text = jsonText(anchored.scalar->value);
                const QByteArray textBytes(text.data(), qsizetype(text.size()));
                const auto known = m_keyOfText.constFind(textBytes);
                anchored.key = known != m_keyOfText.constEnd() ? *known : m_tree.addScalar(text);
                m_keyOfText.insert(textBytes, *anchored.key);
            }
            m_tree.reuseKey(*anchored.key);
            return;
        }
        if (!anchored.value) {
            const OrderedJson value = anchored.scalar
                                          ? yamlScalarAsJson(anchored.scalar->tag, anchored.scalar->value)
                                          : OrderedJson();
            anchored.value = m_tree.addScalar(jsonText(value));
            m_tree.addValue(*anchored.value, false);
            return;
        }
        m_tree.addValue(*anchored.value, true);
    }

    // A key is the scalar's own text whatever it resolves to; a null key has no text JSON could hold.
    void addScalar(const std::optional<Scalar>& scalar) {
        if (m_tree.expectsKey()) {
            if (!scalar) {
                throw YamlNotJson{};
            }
            m_tree.setKey(jsonText(scalar->value));
            return;
        }
        const OrderedJson value = scalar ? yamlScalarAsJson(scalar->tag, scalar->value) : OrderedJson();
        m_tree.addValue(m_tree.addScalar(jsonText(value)), false);
    }
    void start(bool isObject, YAML::anchor_t anchor) {
        if (m_tree.expectsKey()) {
            throw YamlNotJson{};
        }
        m_tree.open(isObject);
        m_anchorStack.push_back(anchor);
        m_openAnchors.insert(anchor);
    }
    void end() {
        const YAML::anchor_t anchor = m_anchorStack.back();
        m_anchorStack.pop_back();
        m_openAnchors.erase(anchor);
        const JsonTree::Id id = m_tree.close();
        if (anchor != YAML::NullAnchor) {
            m_anchoredContainers[anchor] = id;
        }
        m_tree.addValue(id, false);
    }

    JsonTree& m_tree;
    std::vector<YAML::anchor_t> m_anchorStack;
    std::set<YAML::anchor_t> m_openAnchors;
    std::unordered_map<YAML::anchor_t, JsonTree::Id> m_anchoredContainers;
    std::unordered_map<YAML::anchor_t, AnchoredScalar> m_anchoredScalars;
    // The key node of each text that an alias used as a key.
    QHash<QByteArray, JsonTree::Id> m_keyOfText;
};

// The JSON with each string cut and closed once it holds more characters than the text budget, so no
// string is held, decoded and escaped again whole. A character here is an ASCII byte, an escape or the
// lead byte of a UTF-8 sequence, each at least one character of the text written; a string is also cut
// past six bytes a character whatever its bytes. The cut splits no escape, no surrogate pair and no
// UTF-8 sequence. The bytes themselves when no string is that long.
QByteArray withLongStringsCut(const QByteArray& json) {
    constexpr qsizetype kLongestStringChars = FileParserLimits::kMaxTextChars + 1;
    constexpr qsizetype kLongestStringBytes = 6 * kLongestStringChars;
    QByteArray kept;
    qsizetype keptFrom = 0;
    bool inString = false;
    bool dropping = false;
    qsizetype stringBytes = 0;
    qsizetype stringChars = 0;
    // Bytes of the escape being read after its backslash ("u" and four digits), and its value.
    int escapeLeft = 0;
    bool unicodeEscape = false;
    quint32 escaped = 0;
    bool afterHighSurrogate = false;
    for (qsizetype at = 0; at < json.size(); ++at) {
        const char character = json[at];
        if (!inString) {
            inString = character == '"';
            stringBytes = 0;
            stringChars = 0;
            afterHighSurrogate = false;
            continue;
        }
        ++stringBytes;
        if (escapeLeft > 0) {
            --escapeLeft;
            if (!unicodeEscape && character == 'u') {
                unicodeEscape = true;
                escapeLeft = 4;
                escaped = 0;
            } else if (unicodeEscape) {
                const char lower = char(character | 0x20);
                escaped = escaped << 4 | quint32(character >= '0' && character <= '9' ? character - '0'
                                                 : lower >= 'a' && lower <= 'f'       ? lower - 'a' + 10
                                                                                      : 0);
                afterHighSurrogate = escapeLeft == 0 && escaped >= 0xD800 && escaped <= 0xDBFF;
            }
            continue;
        }
        const bool continuation = (quint8(character) & 0xC0) == 0x80;
        const bool full = stringChars >= kLongestStringChars || stringBytes > kLongestStringBytes;
        if (!dropping && full && (!continuation || stringBytes > kLongestStringBytes + 3) &&
            !(afterHighSurrogate && character == '\\')) {
            kept += QByteArrayView(json).sliced(keptFrom, at - keptFrom);
            kept += '"';
            dropping = true;
        }
        if (character == '"') {
            inString = false;
            if (dropping) {
                dropping = false;
                keptFrom = at + 1;
            }
        } else if (character == '\\') {
            escapeLeft = 1;
            unicodeEscape = false;
        } else {
            afterHighSurrogate = false;
        }
        stringChars += continuation ? 0 : 1;
    }
    if (keptFrom == 0 && !dropping) {
        return json;
    }
    if (!dropping) {
        kept += QByteArrayView(json).sliced(keptFrom);
    }
    return kept;
}

// Whether the flow collections of the YAML ("[", "{") open deeper than kMaxStructuredDepth, counted
// outside quoted scalars and comments: yaml-cpp queues a token for each before it sees them nest. A
// quote opens a scalar only where a token starts (after a space, a line break or "[", "{", ","), so the
// apostrophe of a plain "it's" opens none; within double quotes a backslash escapes the next character,
// within single quotes "''" is a quote. Brackets inside what is taken for a quoted scalar count too,
// against a bound sixteen times as high, so that no reading of the quotes lets yaml-cpp queue more.
bool yamlFlowNestsTooDeep(QByteArrayView yaml) {
    int depth = 0;
    int depthWithQuoted = 0;
    char quote = 0;
    bool comment = false;
    bool escaped = false;
    char previous = '\n';
    for (qsizetype at = 0; at < yaml.size(); ++at) {
        const char character = yaml[at];
        const bool afterSpace = previous == ' ' || previous == '\t' || previous == '\n' || previous == '\r';
        if (comment) {
            comment = character != '\n';
        } else if (quote != 0) {
            if (escaped) {
                escaped = false;
            } else if (quote == '"' && character == '\\') {
                escaped = true;
            } else if (character == quote && quote == '\'' && at + 1 < yaml.size() && yaml[at + 1] == '\'') {
                ++at;
            } else if (character == quote) {
                quote = 0;
            }
        } else if (character == '#' && afterSpace) {
            comment = true;
        } else if ((character == '"' || character == '\'') &&
                   (afterSpace || previous == '[' || previous == '{' || previous == ',')) {
            quote = character;
        } else if (character == '[' || character == '{') {
            if (++depth > FileParserLimits::kMaxStructuredDepth) {
                return true;
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
        if (!comment && (character == '[' || character == '{')) {
            if (++depthWithQuoted > 16 * FileParserLimits::kMaxStructuredDepth) {
                return true;
            }
        } else if (!comment && (character == ']' || character == '}') && depthWithQuoted > 0) {
            --depthWithQuoted;
        }
        previous = character;
    }
    return false;
}

// A read-only stream over bytes held elsewhere, so the YAML parser reads them without a copy.
class BytesStreamBuffer : public std::streambuf {
public:
    explicit BytesStreamBuffer(const QByteArray& bytes) {
        char* begin = const_cast<char*>(bytes.constData());
        setg(begin, begin, begin + bytes.size());
    }
};

}  // namespace

bool StructuredText::writePrettyXml(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    const qsizetype start = out.size();
    GuardedXmlReader reader(bytes, guard);
    QString pending;
    QXmlStreamWriter writer(&pending);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(kStructuredIndent);
    // The writer puts a line break before the first element when nothing came before it.
    bool atStart = true;
    const auto flush = [&] {
        QStringView text(pending);
        if (atStart && !text.isEmpty()) {
            text = text.startsWith(u'\n') ? text.sliced(1) : text;
            atStart = false;
        }
        const bool whole = out.appendWithinBudget(text);
        pending.clear();
        return whole;
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            break;
        }
        // The reader reports a document start even without a declaration; only a real one is kept.
        const bool implicitStart =
            token == QXmlStreamReader::StartDocument && reader.stream().documentVersion().isEmpty();
        if (implicitStart || (token == QXmlStreamReader::Characters && reader.stream().isWhitespace())) {
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            // The reader leaves namespaces to the guarded reader: the names are written as they stand,
            // and the declarations with the other attributes.
            writer.writeStartElement(reader.stream().qualifiedName().toString());
            writer.writeAttributes(reader.stream().attributes());
        } else {
            writer.writeCurrentToken(reader.stream());
        }
        if (!flush()) {
            out.stopWhenCut();
        }
    }
    if (reader.hasError()) {
        out.truncate(start);
        return false;
    }
    flush();
    out.stopWhenCut();
    return true;
}

bool StructuredText::writePrettyJson(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    JsonTree tree("JSON", guard);
    JsonTreeBuilder builder(tree);
    const QByteArray json = Utf8Text::withMalformedReplaced(withLongStringsCut(bytes));
    if (!OrderedJson::sax_parse(json.cbegin(), json.cend(), &builder)) {
        return false;
    }
    tree.write(out);
    return true;
}

bool StructuredText::writeYamlAsJson(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    JsonTree tree("YAML", guard);
    if (yamlFlowNestsTooDeep(bytes)) {
        tree.failTooDeep();
    }
    const QByteArray utf8 = Utf8Text::withMalformedReplaced(bytes);
    try {
        BytesStreamBuffer buffer(utf8);
        std::istream stream(&buffer);
        YAML::Parser parser(stream);
        YamlTreeBuilder builder(tree);
        parser.HandleNextDocument(builder);
    } catch (const YAML::DeepRecursion&) {
        tree.failTooDeep();
    } catch (const YamlNotJson&) {
        return false;
    } catch (const YAML::Exception&) {
        return false;
    }
    out.append(u"YAML converted to JSON:\n");
    tree.write(out);
    return true;
}
