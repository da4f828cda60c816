#include "shared/services/sheets.h"

#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <memory>

namespace {

QList<QVariant>& queuedSheetResults() {
    static QList<QVariant> results;
    return results;
}

QList<Sheets::Record>& sheetRecords() {
    static QList<Sheets::Record> list;
    return list;
}

// Resumes the waiting coroutine once: with the sheet's result, or with nothing when the sheet is
// destroyed first (its window closed).
class SheetClosed {
public:
    explicit SheetClosed(ZunoBottomSheet* sheet) : m_sheet(sheet) {}

    bool await_ready() const noexcept { return m_sheet == nullptr; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto state = m_state;
        QPointer<ZunoBottomSheet> sheet = m_sheet;
        QObject::connect(m_sheet, &ZunoBottomSheet::finished, m_sheet, [state, sheet, waiting](bool) {
            if (!state->resumed) {
                state->resumed = true;
                state->result = sheet ? sheet->result() : QVariant();
                waiting.resume();
            }
        });
        QObject::connect(m_sheet, &QObject::destroyed, [state, waiting] {
            if (!state->resumed) {
                state->resumed = true;
                waiting.resume();
            }
        });
    }
    QVariant await_resume() const { return m_state->result; }

private:
    struct State {
        bool resumed = false;
        QVariant result;
    };
    QPointer<ZunoBottomSheet> m_sheet;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

QCoro::Task<QVariant> Sheets::show(QWidget* context, QWidget* content, ZunoBottomSheet::Options options) {
    sheetRecords().append({options.objectName, content->objectName()});
    if (!queuedSheetResults().isEmpty()) {
        const QVariant result = queuedSheetResults().takeFirst();
        delete content;
        co_return result;
    }
    ZunoBottomSheet* sheet = ZunoBottomSheet::show(context, content, std::move(options));
    SheetClosed closed(sheet);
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
