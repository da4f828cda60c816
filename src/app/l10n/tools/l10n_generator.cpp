// Turns the text tables under resources/l10n into C++ sources: one accessor per message key and one
// class per language, so a key missing from a table or misspelt in code stops the build.
//
//   l10n_generator <source-dir> <output-dir> <locale>...
//
// Every locale reads <source-dir>/app_<locale>.json; "en" is the template that fixes the keys and the
// parameters of each message. A locale with a country ("pt_PT") holds only the texts in which it
// differs from its language's table.

#include "l10n/message_pattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// One declared parameter of a message. The name is used three times: as the {name} mark, as the
// C++ argument name and as the lookup string in the generated call.
struct Parameter {
    QString name;
    QString type;  // "text" or "int"
};

// What the English table fixes for all languages. The position of a key in `keys` is its index in
// the generated accessors, key names and text tables, so all three must walk this same list.
struct Template {
    QStringList keys;                        // sorted, the table order
    QMap<QString, QList<Parameter>> params;  // messages only
    QMap<QString, QString> texts;
};

// Reads, checks and writes the files. Problems are collected in `errors` instead of ending the
// run, so one run can report many of them; main turns a non-empty list into a failing exit status.
struct Generator {
    QString sourceDir;
    QString outputDir;
    QStringList errors;

    void fail(const QString& where, const QString& what) {
        errors.append(where + QStringLiteral(": ") + what);
    }

    std::optional<QJsonObject> readObject(const QString& locale) {
        const QString path = QDir(sourceDir).filePath(QStringLiteral("app_%1.json").arg(locale));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(path, QStringLiteral("cannot be read"));
            return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        // Covers broken JSON, which yields a null document, as well as valid JSON with another top
        // level, such as an array.
        if (!document.isObject()) {
            fail(path, QStringLiteral("not a JSON object (%1 at offset %2)")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
            return std::nullopt;
        }
        return document.object();
    }

    // Reads the keys, parameters and English texts without checking the texts themselves. Those
    // checks happen in readTable, when "en" is among the locales on the command line.
    std::optional<Template> readTemplate() {
        const auto object = readObject(QStringLiteral("en"));
        if (!object) {
            return std::nullopt;
        }
        Template result;
        // Without an "@parameters" entry this is an empty object, and every key becomes a plain
        // text without arguments.
        const QJsonObject declared = object->value(QStringLiteral("@parameters")).toObject();
        for (auto it = declared.begin(); it != declared.end(); ++it) {
            QList<Parameter> parameters;
            for (const QJsonValue& entry : it.value().toArray()) {
                // "count: int" splits into "count" and " int", and trimming gives the type "int".
                // For an entry without a colon value(1) returns an empty string instead of reading
                // past the end, and the check below reports it.
                const QStringList parts = entry.toString().split(u':');
                const QString type = parts.value(1).trimmed();
                if (parts.size() != 2 || (type != u"text" && type != u"int")) {
                    fail(QStringLiteral("en:@parameters:") + it.key(),
                         QStringLiteral("expected \"name: text\" or \"name: int\""));
                }
                parameters.append({parts.value(0).trimmed(), type});
            }
            result.params.insert(it.key(), parameters);
        }
        for (auto it = object->begin(); it != object->end(); ++it) {
            // Names that start with '@' describe the table and get no accessor. The declarations
            // read above are one of them.
            if (it.key().startsWith(u'@')) {
                continue;
            }
            result.keys.append(it.key());
            result.texts.insert(it.key(), it.value().toString());
        }
        // A declaration whose key has no text would otherwise go unnoticed, since accessors are
        // generated from the keys alone.
        for (const QString& message : result.params.keys()) {
            if (!result.texts.contains(message)) {
                fail(QStringLiteral("en:@parameters:") + message, QStringLiteral("no such key"));
            }
        }
        return result;
    }

    // Checks one text against the English template and records each problem under `where`. It
    // returns nothing: the caller keeps the text either way, and the recorded error is what fails
    // the run.
    void checkText(const Template& base, const QString& where, const QString& key, const QString& text) {
        // None of these code points has the category Other_Control, so the category test below
        // would let them through. They are hard to see in an editor, hence the explicit list.
        static const QSet<char16_t> kForbidden{0x00A0, 0x2007, 0x202F, 0x200E, 0x200F, 0x061C, 0x202A, 0x202B,
                                               0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
        if (text.isEmpty()) {
            fail(where, QStringLiteral("empty text"));
        }
        for (const QChar c : text) {
            // A line break is the one control character let through here; the next check limits
            // where it may stand. A tab, for example, is reported as U+0009.
            if ((c.category() == QChar::Other_Control && c != u'\n') || kForbidden.contains(c.unicode())) {
                fail(where, QStringLiteral("holds the invisible or control character U+%1")
                                .arg(c.unicode(), 4, 16, QChar(u'0')));
            }
        }
        if (text.contains(u'\n') && !base.texts.value(key).contains(u'\n')) {
            fail(where, QStringLiteral("holds a line break that the English text has not"));
        }
        QString parseError;
        // Running the strict parser here matters because MessagePattern::format reports no errors:
        // at run time a malformed mark would simply show up in the text.
        const auto pieces = MessagePattern::parse(text, &parseError);
        if (!pieces) {
            fail(where, parseError);
            return;
        }
        // A key without declared parameters leaves this set empty, so any {name} mark in its text
        // is an error.
        QSet<QString> declared;
        for (const Parameter& parameter : base.params.value(key)) {
            declared.insert(parameter.name);
        }
        // Only unknown names are errors; a text may leave out a declared parameter.
        for (const MessagePattern::Piece& piece : *pieces) {
            if (piece.isParameter && !declared.contains(piece.text)) {
                fail(where, QStringLiteral("unknown parameter {%1}").arg(piece.text));
            }
        }
    }

    /// The complete texts of `locale`, checked against the template; `base` is the language table a
    /// country variant builds on.
    std::optional<QMap<QString, QString>> readTable(const Template& english, const QString& locale,
                                                    const QMap<QString, QString>* base) {
        const auto object = readObject(locale);
        if (!object) {
            return std::nullopt;
        }
        // A country variant starts as a full copy of its language's texts, and its own entries
        // then replace some of them. With a "pt" table of 100 keys and a "pt_PT" file of 3, the
        // result still has 100.
        QMap<QString, QString> texts = base ? *base : QMap<QString, QString>();
        for (auto it = object->begin(); it != object->end(); ++it) {
            const QString where = locale + u':' + it.key();
            if (it.key().startsWith(u'@')) {
                if (locale != u"en") {
                    fail(where, QStringLiteral("only the English table declares parameters"));
                }
                continue;
            }
            if (!english.texts.contains(it.key())) {
                fail(where, QStringLiteral("not a key of the English table"));
                continue;
            }
            if (!it.value().isString()) {
                fail(where, QStringLiteral("not a text"));
                continue;
            }
            checkText(english, where, it.key(), it.value().toString());
            texts.insert(it.key(), it.value().toString());
        }
        // A variant skips this check, because a key missing from its language was already reported
        // when that table was read.
        if (!base) {
            for (const QString& key : english.keys) {
                if (!texts.contains(key)) {
                    fail(locale + u':' + key, QStringLiteral("missing"));
                }
            }
        }
        return texts;
    }

    // Writes one generated file in UTF-8. Neither open uses text mode, so line endings stay as
    // they are and the byte comparison holds on every platform.
    void write(const QString& name, const QString& content) {
        const QString path = QDir(outputDir).filePath(name);
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content.toUtf8()) {
            return;  // unchanged: keep the time stamp so nothing rebuilds
        }
        // Closed before the commit below, which replaces the file at this path; Windows can refuse
        // that while a handle is open.
        existing.close();
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves the previous file whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit()) {
            fail(path, QStringLiteral("cannot be written"));
        }
    }
};

// Turns a text into a UTF-16 string literal for the generated source. Only quote, backslash and
// line break are escaped, which is enough because checkText reports the other control characters.
// The text a"b becomes u"a\"b".
QString literal(const QString& text) {
    QString result = QStringLiteral("u\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            result += u'\\';
            result += c;
        } else if (c == u'\n') {
            result += QStringLiteral("\\n");
        } else {
            result += c;
        }
    }
    return result + u'"';
}

// Builds a class name from the parts of a locale, each with a capital first and small letters
// after: "pt" gives AppLocalizationsPt and "pt_PT" gives AppLocalizationsPtPt. The prefix is 16
// characters long, which is why main uses mid(16) to get the bare suffix.
QString className(const QString& locale) {
    QString name = QStringLiteral("AppLocalizations");
    for (const QString& part : locale.split(u'_')) {
        name += part.left(1).toUpper() + part.mid(1).toLower();
    }
    return name;
}

/// The accessor name of `key`: a key that is a C++ keyword ("delete", "and") gets a trailing
/// underscore.
QString accessorName(const QString& key) {
    // The last three words are macros from the Qt headers, not C++ keywords, but would break a
    // method name just as well. Only the accessor is renamed: keyNames still lists "delete" while
    // the method is delete_().
    static const QSet<QString> kKeywords{
        "alignas",       "alignof",     "and",        "and_eq",   "asm",       "auto",
        "bitand",        "bitor",       "bool",       "break",    "case",      "catch",
        "char",          "class",       "compl",      "concept",  "const",     "consteval",
        "constexpr",     "constinit",   "const_cast", "continue", "co_await",  "co_return",
        "co_yield",      "decltype",    "default",    "delete",   "do",        "double",
        "dynamic_cast",  "else",        "enum",       "explicit", "export",    "extern",
        "false",         "float",       "for",        "friend",   "goto",      "if",
        "inline",        "int",         "long",       "mutable",  "namespace", "new",
        "noexcept",      "not",         "not_eq",     "nullptr",  "operator",  "or",
        "or_eq",         "private",     "protected",  "public",   "register",  "reinterpret_cast",
        "requires",      "return",      "short",      "signed",   "sizeof",    "static",
        "static_assert", "static_cast", "struct",     "switch",   "template",  "this",
        "thread_local",  "throw",       "true",       "try",      "typedef",   "typeid",
        "typename",      "union",       "unsigned",   "using",    "virtual",   "void",
        "volatile",      "wchar_t",     "while",      "xor",      "xor_eq",    "emit",
        "signals",       "slots"};
    return kKeywords.contains(key) ? key + u'_' : key;
}

// Everything but "int" maps to a string reference; readTemplate has already reported types other
// than the two it accepts.
QString cppType(const Parameter& parameter) {
    return parameter.type == u"int" ? QStringLiteral("int") : QStringLiteral("const QString&");
}

// Generates the base class with one accessor per key. An accessor holds only an index, and the
// table given to the constructor supplies the text, so the same methods serve every language.
QString textsHeader(const Template& english) {
    QString out;
    out += QStringLiteral(
        "#pragma once\n\n"
        "// Generated from resources/l10n/app_en.json by l10n_generator; edit the JSON, not this file.\n\n"
        "#include \"l10n/message_pattern.h\"\n\n"
        "#include <QString>\n#include <QStringView>\n\n#include <array>\n\n"
        "/// One operation per message key of the interface texts, answered from one language's table.\n"
        "class AppLocalizationsTexts {\n"
        "public:\n");
    out += QStringLiteral("    static constexpr int kKeyCount = %1;\n").arg(english.keys.size());
    out += QStringLiteral(
        "    using Table = std::array<QStringView, kKeyCount>;\n\n"
        "    virtual ~AppLocalizationsTexts() = default;\n\n"
        "    /// The key names in table order.\n"
        "    static const std::array<const char*, kKeyCount>& keyNames();\n"
        "    /// The text of the key at `index` as the table holds it, messages with their {name} marks.\n"
        "    QStringView pattern(int index) const { return (*m_table)[index]; }\n\n");
    // The loop index is written into the accessor as a number. It fits the tables only because
    // keyNamesSource and tableDefinition go through english.keys in the same order.
    for (int i = 0; i < english.keys.size(); ++i) {
        const QString& key = english.keys[i];
        if (!english.params.contains(key)) {
            out += QStringLiteral("    QString %1() const { return pattern(%2).toString(); }\n")
                       .arg(accessorName(key))
                       .arg(i);
            continue;
        }
        QStringList declarations;
        QStringList arguments;
        for (const Parameter& parameter : english.params.value(key)) {
            declarations.append(cppType(parameter) + u' ' + parameter.name);
            const QString value = parameter.type == u"int"
                                      ? QStringLiteral("QString::number(%1)").arg(parameter.name)
                                      : parameter.name;
            // Each argument pairs the mark's name with its value. For "count: int" the declaration
            // is `int count` and the argument is {u"count", QString::number(count)}.
            arguments.append(QStringLiteral("{u\"%1\", %2}").arg(parameter.name, value));
        }
        out += QStringLiteral(
                   "    QString %1(%2) const {\n        return MessagePattern::format(pattern(%3), {%4});\n  "
                   "  }\n")
                   .arg(accessorName(key), declarations.join(QStringLiteral(", ")))
                   .arg(i)
                   .arg(arguments.join(QStringLiteral(", ")));
    }
    // The generated class keeps a pointer to its table, not a copy, so a table must outlive the
    // objects that use it. The constexpr tables from tableDefinition do, as they stand at
    // namespace scope.
    out += QStringLiteral(
        "\nprotected:\n"
        "    explicit AppLocalizationsTexts(const Table& table) : m_table(&table) {}\n\n"
        "private:\n"
        "    const Table* m_table;\n"
        "};\n");
    return out;
}

QString keyNamesSource(const Template& english) {
    QString out = QStringLiteral(
        "// Generated by l10n_generator; edit the JSON tables, not this file.\n\n"
        "#include \"l10n/app_localizations_texts.h\"\n\n"
        "const std::array<const char*, AppLocalizationsTexts::kKeyCount>& AppLocalizationsTexts::keyNames() "
        "{\n"
        "    static constexpr std::array<const char*, kKeyCount> kNames{\n");
    for (const QString& key : english.keys) {
        out += QStringLiteral("        \"%1\",\n").arg(key);
    }
    out += QStringLiteral("    };\n    return kNames;\n}\n");
    return out;
}

// Writes one language's texts as a constexpr array in the order of english.keys. A key absent from
// `texts` becomes an empty literal, which keeps the later entries at their right index; readTable
// has reported it by then.
QString tableDefinition(const Template& english, const QString& name, const QMap<QString, QString>& texts) {
    QString out = QStringLiteral("constexpr AppLocalizationsTexts::Table %1{\n").arg(name);
    for (const QString& key : english.keys) {
        out += QStringLiteral("    QStringView(%1),\n").arg(literal(texts.value(key)));
    }
    return out + QStringLiteral("};\n");
}

}  // namespace

// Reads the template, then the locales in command-line order, and then writes the shared base and
// one header and source per language. Exits with 2 on wrong usage, 1 when any error was recorded
// and 0 otherwise.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: l10n_generator <source-dir> <output-dir> <locale>...\n");
        return 2;
    }
    Generator generator{arguments[1], arguments[2], {}};
    const QStringList locales = arguments.mid(3);
    QDir().mkpath(generator.outputDir);

    const std::optional<Template> english = generator.readTemplate();
    if (english) {
        QMap<QString, QMap<QString, QString>> languageTables;
        QMap<QString, QStringList> variantsOf;
        for (const QString& locale : locales) {
            // "pt_PT" gives the language "pt" and counts as a variant, while "pt" equals its own
            // language and doesn't.
            const QString language = locale.section(u'_', 0, 0);
            const bool isVariant = language != locale;
            // A variant copies its language's table, so that table must be loaded already. The
            // same error appears when the language was listed first but its file could not be
            // read.
            if (isVariant && !languageTables.contains(language)) {
                generator.fail(
                    locale, QStringLiteral("must follow its language %1 on the command line").arg(language));
                continue;
            }
            // The contains check above ensures that operator[] finds an existing table here and
            // doesn't insert an empty one.
            const auto texts =
                generator.readTable(*english, locale, isVariant ? &languageTables[language] : nullptr);
            if (!texts) {
                continue;
            }
            if (isVariant) {
                variantsOf[language].append(locale);
            }
            languageTables.insert(locale, *texts);
        }

        generator.write(QStringLiteral("app_localizations_texts.h"), textsHeader(*english));
        generator.write(QStringLiteral("app_localizations_texts.cpp"), keyNamesSource(*english));
        for (const QString& language : languageTables.keys()) {
            // Variants have no files of their own: their tables and classes go into those of their
            // language.
            if (language.contains(u'_')) {
                continue;
            }
            const QString base = className(language);
            const QStringList variants = variantsOf.value(language);
            QString header =
                QStringLiteral(
                    "#pragma once\n\n// Generated from resources/l10n by l10n_generator; "
                    "edit the JSON tables, not this file.\n\n#include \"l10n/app_localizations.h\"\n\n"
                    "class %1 %2: public AppLocalizations {\npublic:\n    %1();\n")
                    .arg(base, variants.isEmpty() ? QStringLiteral("final ") : QString());
            // Variant classes derive from the language class, so it loses `final` and gains a
            // protected constructor through which they pass their own table.
            if (!variants.isEmpty()) {
                header += QStringLiteral("\nprotected:\n    explicit %1(const Table& table);\n").arg(base);
            }
            header += QStringLiteral("};\n");
            QString source =
                QStringLiteral(
                    "// Generated from resources/l10n by l10n_generator; edit the JSON tables, "
                    "not this file.\n\n#include \"l10n/app_localizations_%1.h\"\n\nnamespace {\n\n")
                    .arg(language);
            // For the language "pt" this gives kPtTexts, and its variant "pt_PT" below gets
            // kPtPtTexts.
            const QString table = QStringLiteral("k%1Texts").arg(base.mid(16));
            source += tableDefinition(*english, table, languageTables.value(language));
            for (const QString& variant : variants) {
                source += u'\n' + tableDefinition(*english,
                                                  QStringLiteral("k%1Texts").arg(className(variant).mid(16)),
                                                  languageTables.value(variant));
            }
            source +=
                QStringLiteral("\n}  // namespace\n\n%1::%1() : AppLocalizations(%2) {}\n").arg(base, table);
            if (!variants.isEmpty()) {
                source +=
                    QStringLiteral("\n%1::%1(const Table& table) : AppLocalizations(table) {}\n").arg(base);
            }
            // These declarations are appended after the language class, which must be complete
            // before a class can derive from it.
            for (const QString& variant : variants) {
                const QString name = className(variant);
                header += QStringLiteral("\nclass %1 final : public %2 {\npublic:\n    %1();\n};\n")
                              .arg(name, base);
                source += QStringLiteral("\n%1::%1() : %2(k%3Texts) {}\n").arg(name, base, name.mid(16));
            }
            generator.write(QStringLiteral("app_localizations_%1.h").arg(language), header);
            generator.write(QStringLiteral("app_localizations_%1.cpp").arg(language), source);
        }
    }

    for (const QString& error : generator.errors) {
        std::fprintf(stderr, "l10n: %s\n", qPrintable(error));
    }
    return generator.errors.isEmpty() ? 0 : 1;
}
