#include "features/home/widgets/models/model_list_formats.h"

#include <cmath>

namespace ModelListFormats {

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

}  // namespace ModelListFormats
