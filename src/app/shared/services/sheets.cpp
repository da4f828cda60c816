/*
 * Opens bottom sheets as awaitable calls that yield the value their content closed them with. A
 * request is recorded, then answered from the queue of preset results or shown and awaited.
 * Content ends the wait through finish, which finds the enclosing sheet from a widget inside it.
 */
#include "shared/services/sheets.h"

#include "core/helpers/close_awaiter.h"

#include <QWidget>

namespace {

QList<QVariant>& queuedSheetResults() {
    static QList<QVariant> results;
    return results;
}

QList<Sheets::Record>& sheetRecords() {
    static QList<Sheets::Record> list;
    return list;
}

}  // namespace

QCoro::Task<QVariant> Sheets::show(QWidget* context, QWidget* content, ZunoBottomSheet::Options options) {
    sheetRecords().append({options.objectName, content->objectName()});
    if (!queuedSheetResults().isEmpty()) {
        const QVariant result = queuedSheetResults().takeFirst();
        // No sheet takes the content on this path, so it is deleted here.
        delete content;
        co_return result;
    }
    ZunoBottomSheet* sheet = ZunoBottomSheet::show(context, content, std::move(options));
    CloseAwaiter<QVariant, ZunoBottomSheet> closed(
        sheet, [](ZunoBottomSheet* shown, CloseAwaiter<QVariant, ZunoBottomSheet>::Deliver deliver) {
            // The signal's flag is ignored; the value is read from the sheet as it finishes.
            QObject::connect(shown, &ZunoBottomSheet::finished, shown,
                             [shown, deliver](bool) { deliver(shown->result()); });
        });
    const QVariant result = co_await closed;
    co_return result;
}

void Sheets::finish(const QWidget* inside, const QVariant& value) {
    if (ZunoBottomSheet* sheet = ZunoBottomSheet::of(inside)) {
        sheet->finishWith(value);
    }
}

void Sheets::setNextResult(const QVariant& value) {
    queuedSheetResults().append(value);
}

const QList<Sheets::Record>& Sheets::history() {
    return sheetRecords();
}

void Sheets::clearHistory() {
    queuedSheetResults().clear();
    sheetRecords().clear();
}
