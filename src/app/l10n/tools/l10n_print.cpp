// Prints one interface text in every supported locale, for checking translations by eye:
//
//   l10n_print <key> [name=value]...
//
// A message's parameters take the given values; those not given stay as their {name} marks.

#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: l10n_print <key> [name=value]...\n");
        return 2;
    }
    const auto& names = AppLocalizationsTexts::keyNames();
    const auto found = std::find(names.begin(), names.end(), arguments[1].toStdString());
    if (found == names.end()) {
        std::fprintf(stderr, "l10n_print: no key \"%s\"\n", qPrintable(arguments[1]));
        return 1;
    }
    const int index = static_cast<int>(found - names.begin());

    std::vector<std::pair<QString, QString>> values;
    for (const QString& argument : arguments.mid(2)) {
        values.emplace_back(argument.section(u'=', 0, 0), argument.section(u'=', 1));
    }
    for (const AppLocale& locale : AppLocalizations::supportedLocales()) {
        QString text = lookupAppLocalizations(locale)->pattern(index).toString();
        for (const auto& [name, value] : values) {
            text = MessagePattern::format(text, {{name, value}});
        }
        std::printf("%-6s %s\n", qPrintable(locale.toString()), qPrintable(text));
    }
    return 0;
}
