/*
 * Checks how a recipe slot reads its value, first as a colour and then as a picture. The colour
 * cases call a static reader with no widget behind it. The picture test points the app
 * configuration at a local server, builds three compact slots (a stored picture, an absent one and
 * bytes that hold none), and waits until both requests have ended before it looks at the outcome.
 * The configuration is shared by the process, so it is set before the slots exist and loaded
 * afresh at the end.
 */
#include "shared/widgets/recipe_ingredient_widget.h"

#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include "app/shared/kit_harness.h"
#include "support/local_http_server.h"
#include "support/png_bytes.h"
#include "support/settle_events.h"

#include <QHBoxLayout>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ColourCase {
    const char* name;
    QVariant value;
    // Empty when the value must not be read as a colour.
    std::optional<QColor> colour;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const ColourCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeSlotColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(RecipeSlotColours, ReadAsOneSwatch) {
    EXPECT_EQ(RecipeIngredientWidget::colorOf(GetParam().value), GetParam().colour);
}

// An opaque green as the stored post gives it (a 32-bit ARGB integer) and as people type it.
const QColor kGreen(0x4C, 0xAF, 0x50);

// The integer needs 64 bits because 0xFF4CAF50 is above the signed 32-bit maximum. In eight digits
// the alpha comes first: #804CAF50 gives alpha 0x80, then 4C, AF, 50. The characters 4CAF50 count
// as a colour when they are text but not when they are a byte array, so the type of the value
// matters too.
INSTANTIATE_TEST_SUITE_P(
    Values, RecipeSlotColours,
    ::testing::Values(ColourCase{"colour", QVariant::fromValue(kGreen), kGreen},
                      ColourCase{"argbInteger", QVariant(qint64(0xFF4CAF50)), kGreen},
                      ColourCase{"sixDigitsWithHash", QStringLiteral("#4CAF50"), kGreen},
                      ColourCase{"sixDigitsWithoutHash", QStringLiteral("4caf50"), kGreen},
                      ColourCase{"eightDigitsKeepTheirAlpha", QStringLiteral("#804CAF50"),
                                 QColor(0x4C, 0xAF, 0x50, 0x80)},
                      ColourCase{"notHexadecimal", QStringLiteral("green"), std::nullopt},
                      ColourCase{"bytes", QVariant(QByteArray("4CAF50")), std::nullopt}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// The value is either the address of a picture, as a string, or the bytes of the picture itself.
Ingredient pictureSlot(const QString& id, const QVariant& value) {
    return Ingredient{.id = id,
                      .label = QStringLiteral("photo"),
                      .type = IngredientType::image,
                      .value = value,
                      .placeholder = {}};
}

TEST(RecipeIngredientWidgetTest, ACompactPostSlotLoadsItsPictureAddressAndTakesNoTaps) {
    LocalHttpServer server;
    QImage photo(40, 60, QImage::Format_RGB32);
    photo.fill(QColor(0xE0, 0x90, 0x40));
    const QString storage = QStringLiteral("/storage/v1/object/public/post-images/");
    server.on(QStringLiteral("GET"), storage + QStringLiteral("photo.png"),
              ScriptedReply::png(encodePng(photo)));
    // The server plays the backend, whose storage holds the pictures of posts.
    QProcessEnvironment environment;
    environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl), server.baseUrl().toString());
    AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
    KitHarness window({320, 120});
    auto* row = new QHBoxLayout;
    window.layout->addLayout(row);
    auto* loaded = new RecipeIngredientWidget(
        pictureSlot(QStringLiteral("a"), server.baseUrl().toString() + storage + QStringLiteral("photo.png")),
        {}, true, 35);
    auto* missing = new RecipeIngredientWidget(
        pictureSlot(QStringLiteral("b"), server.baseUrl().toString() + storage + QStringLiteral("gone.png")),
        {}, true, 35);
    auto* broken =
        new RecipeIngredientWidget(pictureSlot(QStringLiteral("c"), QByteArray("%PDF-1.4")), {}, true, 35);
    for (QWidget* slot :
         {static_cast<QWidget*>(loaded), static_cast<QWidget*>(missing), static_cast<QWidget*>(broken)}) {
        row->addWidget(slot);
    }
    row->addStretch(1);
    // Loading is already under way before the window is shown, so the backend address has to be
    // configured before the slots are built.
    EXPECT_TRUE(loaded->isLoadingPicture());
    window.root->show();
    // The third slot got its bytes directly and is not waited for.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !loaded->isLoadingPicture() && !missing->isLoadingPicture(); }, 10'000));
    EXPECT_FALSE(loaded->pictureFailed());
    EXPECT_TRUE(missing->pictureFailed());
    EXPECT_TRUE(broken->pictureFailed()) << "bytes that hold no picture show the error mark";
    EXPECT_TRUE(loaded->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a press reaches the post card";
    EXPECT_EQ(loaded->sizeHint(), QSize(40, 4 + 35 + 5));
    window.snap(QStringLiteral("recipe_compact_slots"));
    // Loads from an empty environment, so later tests in this process do not keep the address of
    // this test's server.
    AppConfig::setCurrent(AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
}

}  // namespace
