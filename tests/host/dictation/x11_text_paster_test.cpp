#include "host/dictation/x11_text_paster.h"

#include "host/accessibility/ax_queries.h"
#include "platform/time/clock.h"

#include "support/await_task.h"
#include "support/peer_app.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

TEST(X11TextPaster, PastesIntoTheFrontApplicationAndGivesTheClipboardBack) {
    auto* earlier = new QMimeData;
    earlier->setText(QStringLiteral("the user's own words"));
    earlier->setHtml(QStringLiteral("<b>the user's own words</b>"));
    QGuiApplication::clipboard()->setMimeData(earlier);

    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<AxElement> field = peer.textField();
    ASSERT_TRUE(field);

    X11TextPaster paster(Clock::system());
    awaitTask(paster.paste(QStringLiteral("Dictated words")));
    // The peer fetches the clipboard from this process as it pastes; asking the peer over AT-SPI
    // meanwhile would block both, so the event loop serves the clipboard first.
    QTest::qWait(500);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field textDictated words"; },
        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == u"the user's own words"; }, kDesktopWaitMs));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml()) << "every format comes back";
}

TEST(X11TextPaster, LeavesAClipboardThatChangedMeanwhile) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    X11TextPaster paster(Clock::system());
    awaitTask(paster.paste(QStringLiteral("pasted")));
    QGuiApplication::clipboard()->setText(QStringLiteral("copied since"));
    QTest::qWait(int(X11TextPaster::kRestoreDelay.count()) + 300);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied since"));
}

}  // namespace
