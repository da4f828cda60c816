#pragma once

#include "shared/widgets/unloading_text_document.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWidget>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

/// Text as another user, a server or another application may write it: markup that rich text would draw
/// (bold, a link, an entity) and pictures it would read, /dev/zero and a picture file of its own whose every
/// opening is seen. Shown as written, it is all characters and nothing is read.
class OutsideMarkup {
public:
    OutsideMarkup() {
        const QString picture = m_dir.filePath(QStringLiteral("p.png"));
        QImage square(300, 300, QImage::Format_RGB32);
        square.fill(Qt::red);
        EXPECT_TRUE(square.save(picture));
        m_text = QStringLiteral(
                     "<img src=/dev/zero><img src=\"%1\"><b>bold</b> <a href=\"https://example.invalid/\">"
                     "link</a> ![p](%1) &lt; x")
                     .arg(picture);
        m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(m_watch, 0);
        EXPECT_GE(inotify_add_watch(m_watch, QFile::encodeName(picture).constData(), IN_OPEN), 0);
    }
    ~OutsideMarkup() { close(m_watch); }
    OutsideMarkup(const OutsideMarkup&) = delete;
    OutsideMarkup& operator=(const OutsideMarkup&) = delete;

    const QString& text() const { return m_text; }

    /// Whether anything opened the picture file since the start.
    bool pictureOpened() {
        char events[4096];
        while (read(m_watch, events, sizeof events) > 0) {
            m_opened = true;
        }
        return m_opened;
    }

    /// Expects the labels named `names` in `screen` to hold the markup, each label and tooltip of the screen
    /// that holds it to show it as its characters, and the picture file to stay unread, with the screen
    /// drawn and every such tooltip shown.
    void expectShownAsWritten(QWidget& screen, const QStringList& names) {
        screen.grab();
        for (const QString& name : names) {
            const auto* label = screen.findChild<QLabel*>(name);
            EXPECT_TRUE(label && label->text().startsWith(u"<img"))
                << name.toStdString() << " shows the markup";
        }
        for (const QLabel* label : screen.findChildren<QLabel*>()) {
            if (label->text().contains(u"<img")) {
                EXPECT_EQ(shownText(*label), label->text()) << label->objectName().toStdString();
            }
        }
        QList<QWidget*> withTips = screen.findChildren<QWidget*>();
        withTips.prepend(&screen);
        for (QWidget* widget : withTips) {
            if (!widget->toolTip().contains(u"bold")) {
                continue;
            }
            QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
            const QLabel* tip = shownTip();
            ASSERT_NE(tip, nullptr) << widget->objectName().toStdString();
            const_cast<QLabel*>(tip)->grab();
            const QString shown = shownText(*tip);
            EXPECT_TRUE(shown.contains(u"<b>bold</b>") && shown.contains(u"&lt; x"))
                << widget->objectName().toStdString() << "'s tooltip shows " << shown.toStdString();
            QToolTip::hideText();
        }
        EXPECT_FALSE(pictureOpened()) << "a picture the text names was read";
    }

    /// The characters `label` shows: its text when it draws it as plain text, else the text of the rich
    /// document it makes of it.
    static QString shownText(const QLabel& label) {
        const bool rich = label.textFormat() == Qt::RichText ||
                          (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
        return rich ? richToPlain(label.text()) : label.text();
    }

    /// The characters the tooltip of `widget` shows, read the way a tooltip reads its text.
    static QString shownToolTip(const QWidget& widget) {
        const QString tip = widget.toolTip();
        return Qt::mightBeRichText(tip) ? richToPlain(tip) : tip;
    }

private:
    static const QLabel* shownTip() {
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"qtooltip_label" && window->isVisible()) {
                return qobject_cast<const QLabel*>(window);
            }
        }
        return nullptr;
    }

    static QString richToPlain(const QString& html) {
        UnloadingTextDocument document;
        document.setHtml(html);
        return document.toPlainText();
    }

    QTemporaryDir m_dir;
    QString m_text;
    int m_watch = -1;
    bool m_opened = false;
};
