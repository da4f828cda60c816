/*
 * Feeds Markdown to the view and checks the resulting document, its links and its height. A shared
 * window struct joins the harness, the view and a launcher that records addresses in place of
 * opening them. Text is shown first, then found in the document and clicked with a real mouse
 * event, so a link test follows the path from layout through hit testing to the launcher. Other
 * tests read the document's blocks, frames and formats directly, without a click.
 */
#include "shared/widgets/markdown_view.h"

#include "platform/desktop/url_launcher.h"
#include "shared/utils/markdown_html.h"

#include "app/shared/kit_harness.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Stands for the desktop's browser: every address can be opened and is written down.
class RecordingLauncher final : public UrlLauncher {
public:
    // This answers yes for each address, so when an address is not opened, the refusal must have
    // come from the view and not from the launcher.
    QCoro::Task<bool> canLaunch(const QUrl&) override { co_return true; }
    bool launch(const QUrl& url) override {
        opened.append(url.toString());
        return true;
    }
    QStringList opened;
};

struct MarkdownWindow {
    MarkdownWindow() {
        view = kit.add(new MarkdownView);
        // The stretch takes the spare height of the window, which lets the view keep the height
        // its text asks for; the height test depends on that.
        kit.layout->addStretch();
        view->setUrlLauncher(&launcher);
    }
    void show(const QString& markdown) {
        view->setMarkdownText(markdown);
        kit.root->show();
        // Positions in the text are valid only after layout, so a click may follow only after this
        // has run.
        KitHarness::settle();
    }
    /// Clicks the middle of the first occurrence of `text`.
    void click(const QString& text) {
        const QTextCursor found = view->document()->find(text);
        // A failed ASSERT leaves this helper but not the test that called it, whose next lines
        // still run.
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor middle(view->document());
        // In "Read the linked page now." the match runs from 9 to 20, so the cursor goes to 14,
        // well inside the link and away from its edges.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        const QPoint at = view->cursorRect(middle).center();
        // cursorRect gives viewport coordinates, so the event has to go to the viewport and not to
        // the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        KitHarness::settle();
    }

    KitHarness kit{{600, 400}};
    RecordingLauncher launcher;
    MarkdownView* view = nullptr;
};

struct LinkCase {
    const char* name;
    const char* target;
    // Whether the launcher is expected to receive the address; the click signal is expected either
    // way.
    bool opened;
};

class MarkdownLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MarkdownLinks, OpenOnlyWebAddresses) {
    MarkdownWindow w;
    const QString target = QString::fromLatin1(GetParam().target);
    int clicked = 0;
    QObject::connect(w.view, &MarkdownView::linkClicked, [&clicked] { ++clicked; });
    w.show(QStringLiteral("Read [the linked page](") + target + QStringLiteral(") now."));
    w.click(QStringLiteral("linked page"));
    EXPECT_EQ(clicked, 1);
    // Comparing the whole list also catches an address that was opened twice or changed on the
    // way.
    EXPECT_EQ(w.launcher.opened, GetParam().opened ? QStringList{target} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Schemes, MarkdownLinks,
                         ::testing::Values(LinkCase{"https", "https://docs.example/page", true},
                                           LinkCase{"http", "http://docs.example/page", true},
                                           LinkCase{"script", "javascript:alert(1)", false},
                                           LinkCase{"local_file", "file:///etc/passwd", false},
                                           LinkCase{"mail", "mailto:someone@example.com", false},
                                           LinkCase{"relative", "notes/today.md", false}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MarkdownViewTest, KeepsRawHtmlAsTextAndFetchesNoPicture) {
    MarkdownWindow w;
    w.show(QStringLiteral(
        "<b>not bold</b> <img src=\"file:///etc/hostname\">\n\n![a cat](https://img.example/cat.png)"
        " ![](https://img.example/dog.png)"));
    const QString text = w.view->document()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("<b>not bold</b>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<img src=\"file:///etc/hostname\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("a cat")));
    EXPECT_TRUE(text.contains(QStringLiteral("https://img.example/dog.png")))
        << "a picture without words shows its address";
    // A picture sits in the document as a fragment with an image format, which the plain text
    // would not show as such, so each fragment of each block is looked at.
    for (QTextBlock block = w.view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            EXPECT_FALSE(fragment.fragment().charFormat().isImageFormat()) << "no picture in the text";
        }
    }
    // The picture's words stand as a link to its address, so a click on them hands that address to
    // the launcher.
    w.click(QStringLiteral("a cat"));
    EXPECT_EQ(w.launcher.opened, QStringList{QStringLiteral("https://img.example/cat.png")})
        << "opened in the browser";
}

TEST(MarkdownViewTest, DrawsTheGitHubDialect) {
    MarkdownWindow w;
    w.show(QStringLiteral(
        "# Title\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode line\n```\n\n- [x] done\n- [ ] open\n\n"
        "~~gone~~ www.example.com"));
    QTextDocument* doc = w.view->document();
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Title")));
    EXPECT_TRUE(text.contains(QStringLiteral("\u2611 done")));
    EXPECT_TRUE(text.contains(QStringLiteral("\u2610 open")));
    int tables = 0;
    // The code block's frame is also a QTextTable, so the one Markdown grid and the one code block
    // together give 2.
    for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
        tables += qobject_cast<QTextTable*>(frame) ? 1 : 0;
    }
    EXPECT_EQ(tables, 2) << "the grid and the code block's frame";
    const QTextCursor gone = doc->find(QStringLiteral("gone"));
    // find leaves the cursor at the end of the match, and charFormat describes the character
    // before it, here the last letter of "gone".
    EXPECT_TRUE(gone.charFormat().fontStrikeOut());
    const QTextCursor site = doc->find(QStringLiteral("www.example.com"));
    EXPECT_EQ(site.charFormat().anchorHref(), QStringLiteral("http://www.example.com"));
    w.kit.snap(QStringLiteral("markdown_view_dialect"));
}

TEST(MarkdownViewTest, IsAsTallAsItsTextAtEachWidth) {
    MarkdownWindow w;
    w.show(QString(QStringLiteral("A sentence that wraps when the view is narrow. ")).repeated(6));
    const int wide = w.view->heightForWidth(560);
    const int narrow = w.view->heightForWidth(200);
    // The same text needs more lines at 200 than at 560, so the smaller width must give the larger
    // height.
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(w.view->height(), w.view->heightForWidth(w.view->width()));
    // The sentence has 47 characters with its space, so six of them make 282; they would fit into
    // 560 only at less than two pixels each.
    EXPECT_GT(w.view->naturalWidth(), 560) << "the unwrapped line";
    EXPECT_EQ(MarkdownHtml::render(QStringLiteral("*x*")), MarkdownHtml::render(QStringLiteral("*x*")));
}

}  // namespace
