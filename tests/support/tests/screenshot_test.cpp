/*
 * Checks that TestScreenshots::save writes a widget as a PNG into the folder named by an
 * environment variable, writes nothing when the variable is unset, and turns awkward names into
 * plain file names inside that folder. The fixture sets the variable before each test and restores
 * it afterwards. Tests save the same small page and then read back the picture, the path or the
 * folder's listing.
 */
#include "support/screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr char kVariable[] = "QUILLOX_SCREENSHOT_DIR";

// Points the variable at a fresh folder that does not exist yet, and puts back what the caller had.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the assertion below, because TearDown runs even when SetUp fails and would
        // otherwise unset the caller's variable.
        if (qEnvironmentVariableIsSet(kVariable)) {
            m_previous = qgetenv(kVariable);
        }
        ASSERT_TRUE(m_root.isValid());
        qputenv(kVariable, folder().toLocal8Bit());
    }
    void TearDown() override {
        if (m_previous) {
            qputenv(kVariable, *m_previous);
        } else {
            qunsetenv(kVariable);
        }
    }

    // Only builds the path and creates nothing, so a folder found there was made by the save under
    // test.
    QString folder() const { return m_root.filePath(QStringLiteral("shots")); }

    // A never-shown page whose layout has not run yet: the label sits at the top until it does.
    static std::unique_ptr<QWidget> page() {
        auto widget = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the free height and pushes the label down: in a page 160 high, the
        // label of 40 covers rows 120 to 159.
        layout->addStretch();
        auto* label = new QLabel(widget.get());
        label->setFixedHeight(40);
        // Without this the label would not paint its palette's background, and the pixel checks
        // would find no red.
        label->setAutoFillBackground(true);
        label->setPalette(QPalette(Qt::red));
        layout->addWidget(label);
        widget->resize(240, 160);
        return widget;
    }

private:
    QTemporaryDir m_root;
    // Empty when the variable was not set at all, which TearDown must tell apart from one set to
    // an empty value.
    std::optional<QByteArray> m_previous;
};

TEST_F(ScreenshotTest, WritesALaidOutPngOfTheWidgetsSize) {
    const auto widget = page();

    const QString path = TestScreenshots::save(widget.get(), QStringLiteral("home_page"));

    EXPECT_EQ(path, QDir(folder()).filePath(QStringLiteral("home_page.png")));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(240, 160));
    // Row 150 lies inside the label's rows 120 to 159, and row 10 below lies in the stretch above
    // it.
    EXPECT_EQ(image.pixelColor(120, 150), QColor(Qt::red)) << "the layout put the label at the bottom";
    EXPECT_NE(image.pixelColor(120, 10), QColor(Qt::red));
}

TEST_F(ScreenshotTest, WritesNothingWhenTheVariableIsUnset) {
    // Undoes what SetUp did for this test only; TearDown restores the caller's state either way.
    qunsetenv(kVariable);
    const auto widget = page();

    EXPECT_TRUE(TestScreenshots::save(widget.get(), QStringLiteral("home_page")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

struct NameCase {
    const char* name;
    QString given;
    QString file;
};

class ScreenshotName : public ScreenshotTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ScreenshotName, StaysInsideTheFolder) {
    const auto widget = page();

    const QString path = TestScreenshots::save(widget.get(), GetParam().given);

    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), GetParam().file);
    // The listing must hold this one file, so a stray second file in the folder fails the test
    // too.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{GetParam().file});
}

// Letters, digits, hyphen and underscore stay, and each other character becomes one underscore:
// the three in front of the x in "../x" give "___x". The é counts once, not once per UTF-8 byte,
// and an empty name still gives a usable file.
INSTANTIATE_TEST_SUITE_P(TestScreenshots, ScreenshotName,
                         ::testing::Values(NameCase{"plain", "Home-page_2", "Home-page_2.png"},
                                           NameCase{"parent_folder", "../x", "___x.png"},
                                           NameCase{"absolute_path", "/etc/passwd", "_etc_passwd.png"},
                                           NameCase{"spaces_and_dots", "home page.v2", "home_page_v2.png"},
                                           NameCase{"non_ascii", "café", "caf_.png"},
                                           NameCase{"empty", "", "_.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
