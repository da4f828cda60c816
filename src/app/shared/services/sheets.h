#pragma once

#include "shared/widgets/zuno_bottom_sheet.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

class QWidget;

/// The one way the app shows a modal sheet that closes with a value, so tests can answer sheets without
/// showing them.
class Sheets {
public:
    /// What a sheet showed, as tests read it back.
    struct Record {
        /// The sheet's name from its options.
        QString objectName;
        /// The content's object name.
        QString contentName;
    };

    /// Shows `content` (taken) in a bottom sheet over the window of `context` and completes with the value
    /// its content closed it with (finish), or an invalid value when it was dismissed or its window went
    /// away.
    static QCoro::Task<QVariant> show(QWidget* context, QWidget* content, ZunoBottomSheet::Options options);

    /// Closes the sheet that holds `inside` with `value`; does nothing outside every sheet.
    static void finish(const QWidget* inside, const QVariant& value);

    /// Test hook: the next sheet is not shown but answered at once with `value`; answers queue up.
    static void setNextResult(const QVariant& value);
    /// Every sheet asked for since the last clearHistory, answered by the hook or shown.
    static const QList<Record>& history();
    /// Forgets the queued answers and the history.
    static void clearHistory();
};
