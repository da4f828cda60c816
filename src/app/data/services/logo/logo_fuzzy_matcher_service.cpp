/*
 * Turns the asset manifest text into a table of logo names, and a model id into the best name of
 * such a table. buildLogoTable() finds the quoted logo paths by pattern and folds the variants of
 * a logo into one name. findBestMatch() takes the provider part of the id and stops at the first
 * step that gives a name, from exact name to aliases to fuzzy score. The score is a weighted sum
 * of four string comparisons that can each be called alone. There is no shared state beyond
 * constant tables built on first call.
 */
#include "data/services/logo/logo_fuzzy_matcher_service.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

struct AliasRow {
    const char* canonical;
    std::vector<const char*> aliases;
};

// Aliases are compared with a lowercased provider, so they must be written in lower case. Their
// order counts too: when the canonical name has no logo, the first alias in the row that has one
// is taken.
const std::vector<AliasRow>& providerAliases() {
    static const std::vector<AliasRow> rows = {
        {"meta-llama", {"meta", "llama", "metalama", "facebook"}},
        {"mistralai", {"mistral", "mistral-ai"}},
        {"x-ai", {"xai", "x", "grok", "twitter"}},
        {"openai", {"gpt", "chatgpt", "openai"}},
        {"anthropic", {"claude", "anthropic"}},
        {"google", {"gemini", "bard", "palm", "google"}},
        {"microsoft", {"copilot", "bing", "azure", "microsoft"}},
        {"cohere", {"command", "cohere"}},
        {"databricks", {"dbrx", "databricks"}},
        {"deepseek", {"deepseek", "deepseekai"}},
        {"alibaba", {"qwen", "alibaba", "alibabacloud"}},
        {"baidu", {"ernie", "baidu", "baiducloud"}},
        {"zhipu", {"glm", "chatglm", "zhipu"}},
        {"yi", {"yi", "01-ai", "lingyiwanwu"}},
        {"moonshot", {"kimi", "moonshot", "moonshotai"}},
        {"minimax", {"abab", "minimax"}},
        {"tencent", {"hunyuan", "tencent", "tencentcloud"}},
        {"bytedance", {"doubao", "bytedance"}},
        {"huggingface", {"hf", "huggingface", "hugging-face"}},
        {"together", {"together", "togethercomputer", "together-ai"}},
        {"perplexity", {"pplx", "perplexity", "perplexity-ai"}},
        {"stability", {"stable", "stability", "stabilityai", "stable-diffusion"}},
        {"replicate", {"replicate", "r8"}},
        {"anyscale", {"anyscale", "endpoints"}},
        {"deepinfra", {"deepinfra", "deep-infra"}},
        {"fireworks", {"fireworks", "fireworks-ai"}},
        {"groq", {"groq", "groqcloud"}},
        {"sambanova", {"sambanova", "samba-nova"}},
        {"nvidia", {"nvidia", "nim"}},
        {"aws", {"bedrock", "aws", "amazon"}},
    };
    return rows;
}

// Words too general to tell providers apart; a shared one counts 0.5 instead of 1 in
// tokenBasedSimilarity().
const QSet<QString>& lowWeightTokens() {
    static const QSet<QString> tokens = {
        QStringLiteral("ai"),       QStringLiteral("labs"),    QStringLiteral("research"),
        QStringLiteral("computer"), QStringLiteral("cloud"),   QStringLiteral("api"),
        QStringLiteral("tech"),     QStringLiteral("systems"), QStringLiteral("software"),
        QStringLiteral("inc"),      QStringLiteral("corp"),    QStringLiteral("ltd"),
        QStringLiteral("pro"),      QStringLiteral("plus"),    QStringLiteral("max"),
        QStringLiteral("mini"),     QStringLiteral("nano"),    QStringLiteral("large"),
        QStringLiteral("small"),
    };
    return tokens;
}

const QRegularExpression& logoPathPattern() {
    // Greedy up to the last ".svg" before a closing quote, without crossing a quote.
    static const QRegularExpression pattern(QStringLiteral("\"assets/svg/ai-logos/([^\"]+)\\.svg\""));
    return pattern;
}

const QRegularExpression& variantSuffix() {
    // The match is the leftmost one that reaches the end of the name, so "x-brand-color" loses
    // "-brand-color" as a whole, while "x-text-color" loses just "-color".
    static const QRegularExpression pattern(QStringLiteral("-(color|text|brand|brand-color|text-cn)$"));
    return pattern;
}

QString stripVariant(QString name) {
    return name.remove(variantSuffix());
}

QStringList tokenize(const QString& text) {
    QString spaced = text.toLower();
    for (QChar& c : spaced) {
        if (c == u'-' || c == u'_' || c == u'/' || c == u'\\' || c == u'.' || c.isSpace()) {
            c = u' ';
        }
    }
    QStringList tokens;
    for (const QString& token : spaced.split(u' ')) {
        // Drops single letters as well as the empty strings that split() gives between adjacent
        // separators: "x-ai" yields only "ai".
        if (token.size() >= 2) {
            tokens.append(token);
        }
    }
    return tokens;
}

LogoMatchResult resultFor(const QString& name, double score) {
    return {LogoFuzzyMatcherService::assetPathFor(name), score, name};
}

}  // namespace

QStringList LogoFuzzyMatcherService::getAvailableLogos(const QString& manifest) {
    return buildLogoTable(manifest).names;
}

// The first file seen for a name enters it in both names and assetPaths. With "openai-text.svg"
// before "openai.svg" there is one name, "openai", whose path changes to the plain file. A path
// that occurs again in the manifest changes nothing.
LogoTable LogoFuzzyMatcherService::buildLogoTable(const QString& manifest) {
    LogoTable table;
    auto matches = logoPathPattern().globalMatch(manifest);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString file = match.captured(1);
        const QString name = stripVariant(file);
        const QString path = QLatin1String(kAssetFolder) + file + QLatin1String(".svg");
        const auto known = table.assetPaths.constFind(name);
        if (known == table.assetPaths.constEnd()) {
            table.names.append(name);
            table.assetPaths.insert(name, path);
        } else if (file == name) {
            // The plain file wins over a variant listed before it.
            table.assetPaths.insert(name, path);
        }
    }
    // The sorted order also settles ties in findBestMatch(), where the earlier of two equal scores
    // wins.
    std::sort(table.names.begin(), table.names.end());
    return table;
}

LogoMatchResult LogoFuzzyMatcherService::defaultResult() {
    return {assetPathFor(QStringLiteral("default")), 0.0, QStringLiteral("default")};
}

QString LogoFuzzyMatcherService::assetPathFor(const QString& logoName) {
    return QLatin1String(kAssetFolder) + logoName + QLatin1String(".svg");
}

QString LogoFuzzyMatcherService::logoNameOf(const QString& assetPath) {
    const QLatin1String folder(kAssetFolder);
    if (!assetPath.startsWith(folder) || !assetPath.endsWith(QLatin1String(".svg"))) {
        return {};
    }
    // The 4 is the length of ".svg", so "assets/svg/ai-logos/openai-color.svg" gives "openai".
    return stripVariant(assetPath.mid(folder.size(), assetPath.size() - folder.size() - 4));
}

// The list overload derives a plain file path from the name, which need not exist when the
// manifest has only a variant. Here it is replaced by the listed file, such as "openai-color.svg"
// for "openai". A default result whose name is not in the table keeps its plain path.
LogoMatchResult LogoFuzzyMatcherService::findBestMatch(const QString& modelId, const LogoTable& table) {
    LogoMatchResult result = findBestMatch(modelId, table.names);
    const auto file = table.assetPaths.constFind(result.logoName);
    if (file != table.assetPaths.constEnd()) {
        result.assetPath = *file;
    }
    return result;
}

LogoMatchResult LogoFuzzyMatcherService::findBestMatch(const QString& modelId, const QStringList& table) {
    if (modelId.isEmpty()) {
        return defaultResult();
    }
    const qsizetype slash = modelId.indexOf(u'/');
    // "OpenAI/gpt-4o" is matched as "openai"; an id without a slash is matched whole. An id that
    // starts with a slash gives an empty provider, which scores 0 against every name in the fuzzy
    // step.
    const QString provider = (slash < 0 ? modelId : modelId.left(slash)).toLower();

    if (table.contains(provider)) {
        return resultFor(provider, 1.0);
    }

    // For provider "llama" the row of "meta-llama" applies: that logo gives 0.95, and without it a
    // logo named "meta" gives 0.9. A row that applies but has no logo in the table does not end
    // the search; the fuzzy step still follows.
    for (const AliasRow& row : providerAliases()) {
        const QString canonical = QString::fromLatin1(row.canonical);
        bool applies = canonical == provider;
        for (const char* alias : row.aliases) {
            applies = applies || provider == QLatin1String(alias);
        }
        if (!applies) {
            continue;
        }
        if (table.contains(canonical)) {
            return resultFor(canonical, 0.95);
        }
        for (const char* alias : row.aliases) {
            const QString name = QString::fromLatin1(alias);
            if (table.contains(name)) {
                return resultFor(name, 0.9);
            }
        }
    }

    QString bestName = QStringLiteral("default");
    double bestScore = 0.0;
    for (const QString& name : table) {
        // The fallback must not win by resembling the provider's name.
        if (name == QLatin1String("default")) {
            continue;
        }
        const double score = fuzzyScore(provider, name);
        if (score > bestScore) {
            bestScore = score;
            bestName = name;
        }
    }
    if (bestScore >= kMinimumScore) {
        return resultFor(bestName, bestScore);
    }
    return defaultResult();
}

// The weights add up to 1 and each part lies between 0 and 1, so the score does too. "grok"
// against "groq" gives 0.3 * 0.75 + 0.3 * 0 + 0.2 * 0.3 + 0.2 * 0.75 = 0.435, which is above
// kMinimumScore.
double LogoFuzzyMatcherService::fuzzyScore(const QString& a, const QString& b) {
    return 0.3 * levenshteinSimilarity(a, b) + 0.3 * tokenBasedSimilarity(a, b) +
           0.2 * containmentScore(a, b) + 0.2 * prefixSimilarity(a, b);
}

int LogoFuzzyMatcherService::levenshteinDistance(const QString& a, const QString& b) {
    // Two rows of the (|a| + 1) × (|b| + 1) table are enough.
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    // Row 0 is the distance from the empty string: j insertions.
    for (qsizetype j = 0; j <= b.size(); ++j) {
        previous[j] = int(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            // The cheapest of deleting from a, inserting from b, and replacing or keeping the
            // character.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        // The finished row is now in previous, which is why the result is read there. With an
        // empty a the loop does not run and row 0 gives b's length.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

double LogoFuzzyMatcherService::levenshteinSimilarity(const QString& a, const QString& b) {
    // Catches two empty strings as well, which would otherwise divide by zero.
    if (a == b) {
        return 1.0;
    }
    if (a.isEmpty() || b.isEmpty()) {
        return 0.0;
    }
    return 1.0 - double(levenshteinDistance(a, b)) / double(std::max(a.size(), b.size()));
}

double LogoFuzzyMatcherService::tokenBasedSimilarity(const QString& a, const QString& b) {
    const QStringList tokensA = tokenize(a);
    const QStringList tokensB = tokenize(b);
    if (tokensA.isEmpty() || tokensB.isEmpty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const QString& token : tokensA) {
        if (tokensB.contains(token)) {
            sum += lowWeightTokens().contains(token) ? 0.5 : 1.0;
        }
    }
    // Dividing by the larger token count lowers the score for unmatched words: "together-ai"
    // against "together" gives 1 / 2 = 0.5.
    return sum / double(std::max(tokensA.size(), tokensB.size()));
}

double LogoFuzzyMatcherService::containmentScore(const QString& a, const QString& b) {
    const QString& longer = a.size() > b.size() ? a : b;
    const QString& shorter = a.size() > b.size() ? b : a;
    // The empty string is contained in any string, so two empty strings get here and need the
    // check against a zero length. "together" in "together-ai" gives 8 / 11, about 0.73.
    if (longer.contains(shorter)) {
        return longer.isEmpty() ? 0.0 : double(shorter.size()) / double(longer.size());
    }
    if (shorter.size() < 3) {
        return 0.0;
    }
    // Without full containment, one shared run of three characters is worth a flat 0.3, however
    // many there are.
    for (qsizetype i = 0; i + 3 <= longer.size(); ++i) {
        if (shorter.contains(QStringView(longer).mid(i, 3))) {
            return 0.3;
        }
    }
    return 0.0;
}

double LogoFuzzyMatcherService::prefixSimilarity(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return 0.0;
    }
    qsizetype k = 0;
    while (k < a.size() && k < b.size() && a.at(k) == b.at(k)) {
        ++k;
    }
    // A single common first letter is taken as chance.
    if (k < 2) {
        return 0.0;
    }
    // Measured against the mean length: "mistral" and "mistralai" share 7 characters, so 7 / 8 =
    // 0.875.
    return double(k) / ((double(a.size()) + double(b.size())) / 2.0);
}
