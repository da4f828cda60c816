#include "core/services/file_parser/structured_text.h"

#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/guarded_xml_reader.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr int kStructuredIndent = 2;

// A YAML value that JSON cannot hold (a non-finite number, a non-scalar key).
struct YamlNotJson {};

[[noreturn]] void failStructuredDepth(const char* format) {
    throw FileParseError(QStringLiteral("%1 nests deeper than %2 levels")
                             .arg(QLatin1StringView(format))
                             .arg(FileParserLimits::kMaxStructuredDepth));
}

[[noreturn]] void failStructuredNodes(const char* format) {
    throw FileParseError(QStringLiteral("%1 holds more than %2 values")
                             .arg(QLatin1StringView(format))
                             .arg(FileParserLimits::kMaxStructuredNodes));
}

QString dumpJson(const OrderedJson& json) {
    return QString::fromStdString(
        json.dump(kStructuredIndent, ' ', false, OrderedJson::error_handler_t::replace));
}

// Plain YAML scalars resolve as the YAML 1.2 core schema says; quoted or tagged ones stay text.
OrderedJson yamlScalarAsJson(const YAML::Node& node) {
    const std::string& scalar = node.Scalar();
    if (node.Tag() != "?") {
        return scalar;
    }
    static const QRegularExpression nullPattern(QStringLiteral("^(~|null|Null|NULL|)$"));
    static const QRegularExpression truePattern(QStringLiteral("^(true|True|TRUE)$"));
    static const QRegularExpression falsePattern(QStringLiteral("^(false|False|FALSE)$"));
    static const QRegularExpression decimalPattern(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression octalPattern(QStringLiteral("^0o[0-7]+$"));
    static const QRegularExpression hexPattern(QStringLiteral("^0x[0-9a-fA-F]+$"));
    static const QRegularExpression floatPattern(
        QStringLiteral("^[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?$"));
    static const QRegularExpression nonFinitePattern(
        QStringLiteral("^([-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN))$"));
    const QString text = QString::fromStdString(scalar);
    if (nullPattern.match(text).hasMatch()) {
        return nullptr;
    }
    if (truePattern.match(text).hasMatch()) {
        return true;
    }
    if (falsePattern.match(text).hasMatch()) {
        return false;
    }
    bool ok = false;
    if (decimalPattern.match(text).hasMatch()) {
        const qlonglong value = text.toLongLong(&ok);
        if (ok) {
            return value;
        }
        return text.toDouble();
    }
    if (octalPattern.match(text).hasMatch() || hexPattern.match(text).hasMatch()) {
        const qulonglong value = text.mid(2).toULongLong(&ok, text.at(1) == u'o' ? 8 : 16);
        if (ok) {
            return value;
        }
        throw YamlNotJson{};
    }
    if (floatPattern.match(text).hasMatch()) {
        return text.toDouble();
    }
    if (nonFinitePattern.match(text).hasMatch()) {
        throw YamlNotJson{};
    }
    return scalar;
}

OrderedJson yamlAsJsonValue(const YAML::Node& node, int depth, qint64& nodes) {
    if (++nodes > FileParserLimits::kMaxStructuredNodes) {
        failStructuredNodes("YAML");
    }
    switch (node.Type()) {
        case YAML::NodeType::Sequence: {
            if (depth >= FileParserLimits::kMaxStructuredDepth) {
                failStructuredDepth("YAML");
            }
            OrderedJson array = OrderedJson::array();
            for (const YAML::Node& item : node) {
                array.push_back(yamlAsJsonValue(item, depth + 1, nodes));
            }
            return array;
        }
        case YAML::NodeType::Map: {
            if (depth >= FileParserLimits::kMaxStructuredDepth) {
                failStructuredDepth("YAML");
            }
            OrderedJson object = OrderedJson::object();
            for (const auto& pair : node) {
                if (!pair.first.IsScalar()) {
                    throw YamlNotJson{};
                }
                object[pair.first.Scalar()] = yamlAsJsonValue(pair.second, depth + 1, nodes);
            }
            return object;
        }
        case YAML::NodeType::Scalar:
            return yamlScalarAsJson(node);
        case YAML::NodeType::Null:
        case YAML::NodeType::Undefined:
            break;
    }
    return nullptr;
}

}  // namespace

std::optional<QString> StructuredText::prettyXml(const QByteArray& bytes) {
    GuardedXmlReader reader(bytes);
    QString pretty;
    QXmlStreamWriter writer(&pretty);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(kStructuredIndent);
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
        writer.writeCurrentToken(reader.stream());
    }
    if (reader.hasError()) {
        return std::nullopt;
    }
    // The writer puts a line break before the first element when nothing came before it.
    if (pretty.startsWith(u'\n')) {
        pretty.remove(0, 1);
    }
    return pretty;
}

std::optional<QString> StructuredText::prettyJson(const QString& text) {
    const std::string utf8 = text.toStdString();
    qint64 nodes = 0;
    const OrderedJson::parser_callback_t guard = [&nodes](int depth, OrderedJson::parse_event_t event,
                                                          OrderedJson&) {
        const bool opens = event == OrderedJson::parse_event_t::object_start ||
                           event == OrderedJson::parse_event_t::array_start;
        if (opens && depth >= FileParserLimits::kMaxStructuredDepth) {
            failStructuredDepth("JSON");
        }
        if ((opens || event == OrderedJson::parse_event_t::value) &&
            ++nodes > FileParserLimits::kMaxStructuredNodes) {
            failStructuredNodes("JSON");
        }
        return true;
    };
    const OrderedJson json = OrderedJson::parse(utf8, guard, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return dumpJson(json);
}

std::optional<QString> StructuredText::yamlAsJson(const QString& text) {
    YAML::Node document;
    try {
        document = YAML::Load(text.toStdString());
    } catch (const YAML::DeepRecursion&) {
        failStructuredDepth("YAML");
    } catch (const YAML::Exception&) {
        return std::nullopt;
    }
    qint64 nodes = 0;
    try {
        const OrderedJson json = yamlAsJsonValue(document, 0, nodes);
        return QStringLiteral("YAML converted to JSON:\n") + dumpJson(json);
    } catch (const YamlNotJson&) {
        return std::nullopt;
    } catch (const YAML::Exception&) {
        return std::nullopt;
    }
}
