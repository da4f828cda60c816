/*
 * Turns raw catalogue numbers and texts into the strings that the model rows, the detail card and
 * the selector show. The functions are free of shared state, so each result depends on the
 * arguments, plus the local time zone for dates. Size tests run on the unrounded value, and the
 * unit suffix follows from the branch taken.
 */
#include "features/home/widgets/models/model_list_formats.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace ModelListFormats {

// The decimals follow the size of the price per million, before rounding: 0.0000025 per token is
// 2.5 per million and prints as "$2.500/M ", while 99.9996 still takes the three-decimal branch
// and prints as 100.000.
QString price(const std::optional<QString>& perTokenPrice, const QString& unit) {
    if (!perTokenPrice) {
        return QStringLiteral("$0.00/M ") + unit;
    }
    bool parsed = false;
    const double perToken = perTokenPrice->trimmed().toDouble(&parsed);
    if (!parsed) {
        return QStringLiteral("$") + *perTokenPrice + QStringLiteral("/M ") + unit;
    }
    if (perToken < 0) {
        return QStringLiteral("variable");
    }
    const double perMillion = perToken * 1'000'000;
    const int decimals = perMillion >= 100 ? 2 : perMillion >= 1 ? 3 : 4;
    return QStringLiteral("$") + QString::number(perMillion, 'f', decimals) + QStringLiteral("/M ") + unit;
}

// The space before the unit belongs to `amount`, so `tokensText` must come without a leading one.
// 131,072 tokens give 131.072, then "131k "; 2,500,000 give 2.5, which std::round takes to 3
// before formatting. Billions keep one decimal instead, and values below 1000, negative ones
// included, are printed exactly.
QString contextLength(qint64 tokens, const QString& tokensText) {
    const double n = static_cast<double>(tokens);
    QString amount;
    if (tokens >= 1'000'000'000) {
        amount = QString::number(n / 1e9, 'f', 1) + QStringLiteral("B ");
    } else if (tokens >= 1'000'000) {
        amount = QString::number(std::round(n / 1e6), 'f', 0) + QStringLiteral("M ");
    } else if (tokens < 1000) {
        amount = QString::number(tokens) + QStringLiteral(" ");
    } else {
        amount = QString::number(std::round(n / 1e3), 'f', 0) + QStringLiteral("k ");
    }
    return amount + tokensText;
}

// The limits match contextLength(), since `> 999'999` and `>= 1'000'000` are the same test on
// integers. A change to one scale needs the same change in the other to keep row and card in step.
QString cardTokens(qint64 tokens) {
    const double n = static_cast<double>(tokens);
    if (tokens > 999'999'999) {
        return QString::number(n / 1e9, 'f', 1) + QStringLiteral("B tokens");
    }
    if (tokens > 999'999) {
        return QString::number(std::round(n / 1e6), 'f', 0) + QStringLiteral("M tokens");
    }
    if (tokens < 1000) {
        return QString::number(tokens) + QStringLiteral(" tokens");
    }
    return QString::number(std::round(n / 1e3), 'f', 0) + QStringLiteral("k tokens");
}

// The absent price is caught here, before price() can turn it into "$0.00/M ".
QString cardPrice(const std::optional<QString>& perTokenPrice, const QString& unit) {
    return perTokenPrice ? price(perTokenPrice, unit) : QString();
}

// Integer arithmetic does the rounding: adding half the unit before the division makes 1,499 give
// 1 and 1,500 give 2. There is no billions step, so 1,500,000,000 reads "1500M tokens".
QString selectorContextLength(qint64 tokens) {
    if (tokens < 1000) {
        return QString::number(tokens) + QStringLiteral(" tokens");
    }
    // Whole numbers, halves upwards.
    if (tokens < 1'000'000) {
        return QString::number((tokens + 500) / 1000) + QStringLiteral("k tokens");
    }
    return QString::number((tokens + 500'000) / 1'000'000) + QStringLiteral("M tokens");
}

// The size of the value tells its unit: 1,700,000,000 is read as seconds and 1,700,000,000,000 as
// milliseconds, and both name the same instant. The conversion to local time comes before the date
// is taken, so an instant near midnight can fall on different days in different zones.
QDate createdDate(qint64 created) {
    constexpr qint64 kLatestSecondsValue = 2'000'000'000;
    const QDateTime instant = created > kLatestSecondsValue ? QDateTime::fromMSecsSinceEpoch(created)
                                                            : QDateTime::fromSecsSinceEpoch(created);
    return instant.isValid() ? instant.toLocalTime().date() : QDate();
}

// An invalid date has zero for year, month and day and would read "0-00-00", so check the result
// of createdDate() first.
QString createdText(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

RawModalityChip rawModalityChip(const QString& raw) {
    using Tint = RawModalityChip::Tint;
    const QString kind = raw.toLower();
    if (kind == u"text") {
        return {QStringLiteral("Text"), QStringLiteral("Generates text responses"), Tint::primary};
    }
    if (kind == u"image") {
        return {QStringLiteral("Images"), QStringLiteral("Generates images and visual content"),
                Tint::secondary};
    }
    if (kind == u"audio") {
        return {QStringLiteral("Audio"), QStringLiteral("Generates speech and audio"), Tint::tertiary};
    }
    if (kind == u"video") {
        return {QStringLiteral("Video"), QStringLiteral("Generates video content"), Tint::error};
    }
    if (kind == u"code") {
        return {QStringLiteral("Code"), QStringLiteral("Generates code and programming solutions"),
                Tint::neutral};
    }
    if (kind == u"document" || kind == u"documents") {
        return {QStringLiteral("Documents"), QStringLiteral("Generates structured documents"), Tint::neutral};
    }
    if (kind == u"tools" || kind == u"tool") {
        return {QStringLiteral("Tools"), QStringLiteral("Can use external tools and functions"),
                Tint::neutral};
    }
    // The fallback starts from `raw`, not from the lower-cased `kind`, so capitals within a word
    // survive: "3D_model" becomes "3D Model". Skipping empty parts guarantees that every word has
    // a first character to raise; an empty text gives an empty label.
    QStringList words = QString(raw).replace(u'_', u' ').split(u' ', Qt::SkipEmptyParts);
    for (QString& word : words) {
        word[0] = word[0].toUpper();
    }
    const QString label = words.join(u' ');
    return {label, QStringLiteral("Generates ") + label + QStringLiteral(" content"), Tint::neutral};
}

}  // namespace ModelListFormats
