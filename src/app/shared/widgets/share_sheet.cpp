/*
 * Offers a text or a file to a few targets in a bottom sheet and carries out the one picked.
 * `shareText` and `shareFile` each list their choices, have `shareChoices` build the panel and
 * wait in `askTarget` for the answer. A target's id ties the steps together: the button finishes
 * the sheet with it, and `askTarget` turns it back into a target. The sharing itself happens after
 * the sheet has answered, and a dismissed sheet shares nothing.
 */
#include "shared/widgets/share_sheet.h"

#include "shared/services/sheets.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_button.h"

#include "platform/desktop/url_launcher.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One button of the sheet; the list's order is the order of the buttons.
struct ShareChoice {
    ShareSheet::Target target;
    QString label;
    ZunoGlyph icon;
};

// The sheet's content: what is shared, then one button per target.
QWidget* shareChoices(const QString& what, const QList<ShareChoice>& choices) {
    // Made without a parent, so whatever shows the panel has to adopt it. The labels and buttons
    // belong to the panel.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("sharePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Share"), panel);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("shareTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    title->setFont(bold);
    column->addWidget(title);
    auto* shared = new ElidedLabel(what, 2, panel);
    shared->setObjectName(QStringLiteral("shareSubject"));
    column->addWidget(shared);
    for (const ShareChoice& choice : choices) {
        ZunoButton::Options options;
        options.text = choice.label;
        options.icon = choice.icon;
        options.iconSize = 20;
        options.height = 44;
        options.style = ZunoButtonStyle::outlined;
        // The id is captured by value because `choice` refers into the caller's list. The bare
        // `panel` pointer holds because the panel owns the button that calls this.
        options.onPressed = [panel, id = ShareSheet::targetId(choice.target)] { Sheets::finish(panel, id); };
        auto* button = new ZunoButton(options, panel);
        button->setObjectName(QStringLiteral("shareTarget_") + ShareSheet::targetId(choice.target));
        column->addWidget(button);
    }
    return panel;
}

// `choices` is a reference used after the wait, so the caller's list must outlive this coroutine.
// Both callers keep it in their own frame while they await the result.
QCoro::Task<std::optional<ShareSheet::Target>> askTarget(QWidget* context, QWidget* panel,
                                                         const QList<ShareChoice>& choices) {
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("shareSheet");
    QCoro::Task<QVariant> showing = Sheets::show(context, panel, std::move(options));
    const QString answer = (co_await showing).toString();
    // Compares with the offered choices alone, so "fileManager" as the answer to a text sheet
    // yields no target, like any unknown id.
    for (const ShareChoice& choice : choices) {
        if (ShareSheet::targetId(choice.target) == answer) {
            co_return choice.target;
        }
    }
    co_return std::nullopt;
}

// A null `launcher` means the platform's own; the reference passes no ownership.
UrlLauncher& launcherOr(UrlLauncher* launcher) {
    return launcher ? *launcher : UrlLauncher::platformDefault();
}

}  // namespace

QString ShareSheet::targetId(Target target) {
    switch (target) {
        case Target::copy:
            return QStringLiteral("copy");
        case Target::mail:
            return QStringLiteral("mail");
        case Target::fileManager:
            return QStringLiteral("fileManager");
    }
    return {};
}

// `text` is taken by value since the coroutine is suspended while the sheet is open, when a
// referenced string could already be gone.
QCoro::Task<std::optional<ShareSheet::Target>> ShareSheet::shareText(QWidget* context, QString text,
                                                                     UrlLauncher* launcher) {
    const QList<ShareChoice> choices{{Target::copy, QStringLiteral("Copy"), ZunoGlyph::copy},
                                     {Target::mail, QStringLiteral("Mail"), ZunoGlyph::openInNew}};
    // `simplified` folds line breaks and runs of spaces for the preview alone; the clipboard and
    // the mail get the text unchanged.
    QCoro::Task<std::optional<Target>> asking =
        askTarget(context, shareChoices(text.simplified(), choices), choices);
    const std::optional<Target> target = co_await asking;
    // An empty optional equals no target, so a dismissed sheet passes both branches and is
    // returned as it is.
    if (target == Target::copy) {
        QGuiApplication::clipboard()->setText(text);
    } else if (target == Target::mail) {
        // Encoding keeps characters such as "&" and "#" from ending the body early: "a&b" travels
        // as "a%26b". `fromEncoded` then takes the string as already encoded.
        launcherOr(launcher).launch(QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(text)));
    }
    co_return target;
}

QCoro::Task<std::optional<ShareSheet::Target>> ShareSheet::shareFile(QWidget* context, QString path,
                                                                     UrlLauncher* launcher) {
    const QFileInfo file(path);
    const QList<ShareChoice> choices{
        {Target::copy, QStringLiteral("Copy"), ZunoGlyph::copy},
        {Target::fileManager, QStringLiteral("Show in file manager"), ZunoGlyph::file}};
    QCoro::Task<std::optional<Target>> asking =
        askTarget(context, shareChoices(file.fileName(), choices), choices);
    const std::optional<Target> target = co_await asking;
    // Made absolute because the program that receives the URL need not share this one's working
    // directory.
    const QUrl fileUrl = QUrl::fromLocalFile(file.absoluteFilePath());
    if (target == Target::copy) {
        auto* data = new QMimeData;
        data->setUrls({fileUrl});
        // File managers paste what this list names.
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + fileUrl.toEncoded());
        // The clipboard takes ownership of `data`.
        QGuiApplication::clipboard()->setMimeData(data);
    } else if (target == Target::fileManager) {
        // Opens the folder and not the file: for "/tmp/a.png" that is "/tmp".
        launcherOr(launcher).launch(QUrl::fromLocalFile(file.absolutePath()));
    }
    co_return target;
}
