#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class QWidget;

/// Find and replace over the editor's document: the matches of the find text (any case) are marked, the
/// current one brightest with the editor's caret at its start; "No result" stands in place of the count when
/// there are none. The replace row shows when opened for replacing.
class EditorFindBar : public ZunoWidget {
    Q_OBJECT

public:
    explicit EditorFindBar(QTextEdit* editor, QWidget* parent = nullptr);

    /// Shows the bar with the find field focused, and the replace row when `replacing`.
    void open(bool replacing);
    void close();

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    /// "2/5", or "No result" when the find text has no match; empty without a find text.
    QString resultText() const;
    int matchCount() const { return static_cast<int>(m_matches.size()); }
    /// The match Replace changes, marked brighter than the others; a null cursor without one.
    QTextCursor currentMatch() const;

    void nextMatch();
    void previousMatch();
    void replaceCurrent();
    void replaceAll();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void search();
    void selectCurrent();
    void markMatches();
    QToolButton* addButton(const QString& objectName, const QString& caption);

    QTextEdit* m_editor;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QLabel* m_result = nullptr;
    QWidget* m_replaceRow = nullptr;
    QList<QToolButton*> m_buttons;
    QList<QTextCursor> m_matches;
    int m_current = -1;
};
