#pragma once

#include <QObject>

/// The selected tab of a row of tabs, owned by the screen that shows them: the tab bar follows it and
/// asks it to move, and the screen's content follows it too.
class TabController : public QObject {
    Q_OBJECT

public:
    /// `length` tabs (at least one), the first selected unless `initialIndex` says otherwise.
    explicit TabController(int length, int initialIndex = 0, QObject* parent = nullptr);

    int length() const { return m_length; }
    int index() const { return m_index; }
    /// Selects tab `index` (clamped to the tabs), telling listeners when it changes.
    void animateTo(int index);

Q_SIGNALS:
    void indexChanged(int index);

private:
    int m_length;
    int m_index;
};
