/*
 * Checks how LanguageCubit settles on an AppLocale at start, and what it publishes and stores when
 * the language changes. A new cubit reports English until its first stateChanged, so the tests
 * wait for that signal before they read or change the state. The stored choice in QSettings and
 * the default QLocale outlive a single test, so the fixture removes the key before a test and
 * resets the locale after it.
 */
#include "core/language/language_cubit.h"

#include "core/language/language_settings.h"

#include "support/await_task.h"

#include <QLocale>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LanguageCubitTest : public testing::Test {
protected:
    void SetUp() override { QSettings().remove(LanguageSettings::kSelectedLanguageCode); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static void store(const QString& value) {
        QSettings settings;
        settings.setValue(LanguageSettings::kSelectedLanguageCode, value);
    }

    /// The locale a freshly started holder settles on.
    static AppLocale loadedLocale() {
        LanguageCubit cubit;
        // The spy has to be listening before wait() runs the event loop, or the signal that
        // announces the load could be missed. wait() gives up after 1000 ms.
        QSignalSpy loaded(&cubit, &CubitBase::stateChanged);
        EXPECT_EQ(cubit.state().locale, AppLocale(u"en"));
        EXPECT_TRUE(loaded.wait(1000));
        return cubit.state().locale;
    }
};

struct StartCase {
    const char* name;
    QString stored;  // empty: nothing stored
    QLocale system;
    AppLocale expected;
};

class LanguageAtStart : public LanguageCubitTest, public testing::WithParamInterface<StartCase> {};

TEST_P(LanguageAtStart, FollowsTheStoredChoiceElseTheSystem) {
    if (!GetParam().stored.isEmpty()) {
        store(GetParam().stored);
    }
    QLocale::setDefault(GetParam().system);
    EXPECT_EQ(loadedLocale(), GetParam().expected);
}

// A stored code counts if it is supported as a whole; otherwise the system language decides, and
// English stands in when that is unsupported too. Stored "pt-AO" on a Korean system gives ko, not
// pt.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageAtStart,
    testing::Values(
        StartCase{"system_french", {}, QLocale(QLocale::French, QLocale::France), AppLocale(u"fr")},
        StartCase{"system_swedish", {}, QLocale(QLocale::Swedish), AppLocale(u"en")},
        StartCase{"stored_unsupported", u"sv"_s, QLocale(QLocale::German), AppLocale(u"de")},
        StartCase{"stored_language", u"ja"_s, QLocale(QLocale::German), AppLocale(u"ja")},
        StartCase{"stored_plain_portuguese", u"pt"_s, QLocale(QLocale::English), AppLocale(u"pt")},
        StartCase{"stored_european_portuguese", u"pt-PT"_s, QLocale(QLocale::English),
                  AppLocale(u"pt", u"PT")},
        StartCase{"stored_unsupported_region", u"pt-AO"_s, QLocale(QLocale::Korean), AppLocale(u"ko")}),
    [](const auto& info) { return std::string(info.param.name); });

// The inner block destroys the first cubit, so the second can learn of pt-BR only from QSettings.
TEST_F(LanguageCubitTest, KeepsARegionalChoiceAcrossARestart) {
    {
        LanguageCubit cubit;
        QSignalSpy changes(&cubit, &CubitBase::stateChanged);
        ASSERT_TRUE(changes.wait(1000));
        awaitTask(cubit.changeLanguage(AppLocale(u"pt", u"BR")));
        EXPECT_EQ(cubit.state().locale, AppLocale(u"pt", u"BR"));
        EXPECT_EQ(QSettings().value(LanguageSettings::kSelectedLanguageCode).toString(), u"pt-BR"_s);
    }
    EXPECT_EQ(loadedLocale(), AppLocale(u"pt", u"BR"));
}

TEST_F(LanguageCubitTest, PublishesEveryChoiceEvenARepeatedOne) {
    LanguageCubit cubit;
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    ASSERT_TRUE(changes.wait(1000));
    awaitTask(cubit.changeLanguage(AppLocale(u"de")));
    awaitTask(cubit.changeLanguage(AppLocale(u"de")));
    // One signal for the load and one for each of the two identical choices.
    EXPECT_EQ(changes.count(), 3);
}

}  // namespace
