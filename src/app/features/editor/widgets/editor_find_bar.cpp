/*
 * Keeps a list of live cursors, one for each match in the editor's document, and an index to the
 * current one. Every action follows the same path: search rebuilds the list and picks an index
 * from the editor's caret, markMatches paints the list as extra selections, and selectCurrent
 * moves the caret to the chosen match. Because the caret feeds the next search, moving it is what
 * keeps the current match stable between searches. While the bar is hidden, document changes are
 * not followed, so open starts with a fresh search.
 */
#include "features/editor/widgets/editor_find_bar.h"

#include "features/editor/widgets/editor_card.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/focus_return.h"
#include "shared/widgets/label_text_color.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_text_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The current match reads dark on bright orange in either theme; the others keep the text's own ink on a
// faint amber.
constexpr QColor kCurrentMatchColor{255, 152, 0};
constexpr QColor kCurrentMatchInk{0, 0, 0};
// The alpha of 90 out of 255 lets the page show through, so the text stays legible in its own
// colour.
constexpr QColor kOtherMatchColor{255, 213, 79, 90};

}  // namespace

// Listens to the document the editor has at this moment, so the editor must be given its document
// before the bar is built; one set later would not be followed.
EditorFindBar::EditorFindBar(QTextEdit* editor, QWidget* parent) : ZunoWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("editorFindBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(4);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findField"));
    m_find->setMinimumWidth(160);
    findRow->addWidget(m_find, 1);
    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setObjectName(QStringLiteral("findResult"));
    findRow->addWidget(m_result);
    // The order of the addButton calls matters: applyTheme addresses the buttons by index, with
    // previous, next and close as 0 to 2 and the two replace buttons as 3 and 4.
    QToolButton* previous = addButton(QStringLiteral("previousMatchButton"), QStringLiteral("↑"));
    QToolButton* next = addButton(QStringLiteral("nextMatchButton"), QStringLiteral("↓"));
    QToolButton* closeButton = addButton(QStringLiteral("closeFindButton"), QStringLiteral("✕"));
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(closeButton);
    column->addLayout(findRow);

    m_replaceRow = new QWidget(this);
    auto* replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    m_replace = new QLineEdit(m_replaceRow);
    m_replace->setObjectName(QStringLiteral("replaceField"));
    replaceRow->addWidget(m_replace, 1);
    QToolButton* replaceOne = addButton(QStringLiteral("replaceButton"), QString());
    QToolButton* replaceEvery = addButton(QStringLiteral("replaceAllButton"), QString());
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(replaceEvery);
    column->addWidget(m_replaceRow);

    connect(m_find, &QLineEdit::textChanged, this, [this] {
        search();
        selectCurrent();
    });
    connect(m_find, &QLineEdit::returnPressed, this, &EditorFindBar::nextMatch);
    connect(previous, &QToolButton::clicked, this, &EditorFindBar::previousMatch);
    connect(next, &QToolButton::clicked, this, &EditorFindBar::nextMatch);
    connect(closeButton, &QToolButton::clicked, this, &EditorFindBar::close);
    connect(replaceOne, &QToolButton::clicked, this, &EditorFindBar::replaceCurrent);
    connect(replaceEvery, &QToolButton::clicked, this, &EditorFindBar::replaceAll);
    // Edits made while the bar is open refresh the matches but don't call selectCurrent, which
    // would pull the caret away from where the user is typing.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] {
        if (isVisible()) {
            search();
        }
    });
    new FocusReturn(this, [this] { close(); });
    hide();
}

// The bar is only the first parent; adding the button to the replace row's layout moves it under
// that row, so it hides along with the row.
QToolButton* EditorFindBar::addButton(const QString& objectName, const QString& caption) {
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    m_buttons.append(button);
    return button;
}

// A find text left from the last time is kept and selected, so typing replaces it. The search is
// run explicitly because an unchanged text sends no signal and edits made while the bar was hidden
// were skipped.
void EditorFindBar::open(bool replacing) {
    m_replaceRow->setVisible(replacing);
    show();
    m_find->setFocus();
    m_find->selectAll();
    search();
    selectCurrent();
}

// The current match must be handed to the editor before the list is cleared. Here it is set with
// its selection, unlike in selectCurrent, so that the user can type over it once the editor has
// the focus.
void EditorFindBar::close() {
    hide();
    // The match the user stopped at stays selected.
    if (m_current >= 0 && m_current < m_matches.size()) {
        m_editor->setTextCursor(m_matches.at(m_current));
    }
    m_matches.clear();
    m_current = -1;
    m_editor->setExtraSelections({});
    m_editor->setFocus();
}

QTextCursor EditorFindBar::currentMatch() const {
    return m_current >= 0 && m_current < m_matches.size() ? m_matches.at(m_current) : QTextCursor();
}

// The index counts from 0 and the display from 1: with m_current at 1 and five matches this gives
// "2/5".
QString EditorFindBar::resultText() const {
    if (m_find->text().isEmpty()) {
        return {};
    }
    if (m_matches.isEmpty()) {
        return AppLocalizations::of(this).findAndReplaceNoResult();
    }
    return QStringLiteral("%1/%2").arg(m_current + 1).arg(m_matches.size());
}

void EditorFindBar::search() {
    m_matches.clear();
    const QString query = m_find->text();
    QTextDocument* document = m_editor->document();
    if (!query.isEmpty()) {
        QTextCursor at = document->find(query, 0);
        // Each search resumes at the end of the previous match, so matches never overlap: "aa" in
        // "aaaa" is found twice, at 0 and at 2. A null cursor means the end of the document was
        // reached.
        while (!at.isNull()) {
            m_matches.append(at);
            at = document->find(query, at);
        }
    }
    // Stay on the match at or after the editor's cursor.
    m_current = -1;
    const int from = m_editor->textCursor().selectionStart();
    // The matches are in document order, so the first hit is the nearest one. With matches at 4,
    // 20 and 35 and the caret at 10, index 1 is chosen.
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        if (m_matches.at(i).selectionStart() >= from) {
            m_current = static_cast<int>(i);
            break;
        }
    }
    // With the caret beyond the last match the search wraps round to the first one.
    if (m_current < 0 && !m_matches.isEmpty()) {
        m_current = 0;
    }
    markMatches();
}

// Extra selections are only drawn over the text. They don't alter the document, so marking adds
// nothing to the undo history and doesn't set off another search.
void EditorFindBar::markMatches() {
    QList<QTextEdit::ExtraSelection> marks;
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = m_matches.at(i);
        if (i == m_current) {
            mark.format.setBackground(kCurrentMatchColor);
            mark.format.setForeground(kCurrentMatchInk);
        } else {
            mark.format.setBackground(kOtherMatchColor);
        }
        marks.append(mark);
    }
    m_editor->setExtraSelections(marks);
    m_result->setText(resultText());
}

void EditorFindBar::selectCurrent() {
    markMatches();
    // The caret waits at the current match without selecting it: the editor's selection would be drawn
    // over the match's mark, in the dim grey of an editor without focus.
    if (m_current >= 0 && m_current < m_matches.size()) {
        QTextCursor caret = m_matches.at(m_current);
        // Collapses the copied cursor to the start of the match. Since search accepts a match that
        // starts exactly at the caret, searching again lands on this same match.
        caret.setPosition(caret.selectionStart());
        m_editor->setTextCursor(caret);
        m_editor->ensureCursorVisible();
    }
    m_result->setText(resultText());
}

void EditorFindBar::nextMatch() {
    if (m_matches.isEmpty()) {
        return;
    }
    m_current = (m_current + 1) % static_cast<int>(m_matches.size());
    selectCurrent();
}

void EditorFindBar::previousMatch() {
    if (m_matches.isEmpty()) {
        return;
    }
    const int count = static_cast<int>(m_matches.size());
    // Adding the count first keeps the remainder from going negative: from index 0 of five
    // matches, (0 - 1 + 5) % 5 gives 4, the last one.
    m_current = (m_current - 1 + count) % count;
    selectCurrent();
}

// Replaces one match and moves on to the next. The cursor is copied out of the list because ending
// the edit block reports a change, which makes search rebuild the list.
void EditorFindBar::replaceCurrent() {
    if (m_current < 0 || m_current >= m_matches.size()) {
        return;
    }
    QTextCursor match = m_matches.at(m_current);
    match.beginEditBlock();
    // Must be computed before the insertion, which moves the cursor. A match at 10 replaced by
    // three characters puts the caret at 13, past the new text, so replacing "a" with "aa" doesn't
    // find its own result next.
    const int after = match.selectionStart() + static_cast<int>(m_replace->text().size());
    match.insertText(m_replace->text());
    match.endEditBlock();
    QTextCursor caret = m_editor->textCursor();
    caret.setPosition(after);
    m_editor->setTextCursor(caret);
    search();
    selectCurrent();
}

void EditorFindBar::replaceAll() {
    if (m_matches.isEmpty()) {
        return;
    }
    // The live cursors follow the edits; the list itself is searched anew as the text changes.
    const QList<QTextCursor> matches = m_matches;
    QTextCursor edit(m_editor->document());
    // One edit block makes the whole replacement a single undo step and holds back the change
    // signal until the last match is done.
    edit.beginEditBlock();
    for (QTextCursor match : matches) {
        match.insertText(m_replace->text());
    }
    edit.endEditBlock();
    // Needed for a call while the bar is hidden, when the change handler doesn't search. Matches
    // inside the inserted text are counted again here but not replaced in this pass.
    search();
}

void EditorFindBar::applyTheme() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    m_find->setPlaceholderText(texts.findAndReplaceFind());
    m_replace->setPlaceholderText(texts.findAndReplaceReplace());
    m_find->setAccessibleName(texts.findAndReplaceFind());
    m_replace->setAccessibleName(texts.findAndReplaceReplace());
    // Listed in the order in which the constructor added the buttons; a new button needs its tip
    // at the same index, or the lookup runs past the end.
    const QStringList tips{texts.findAndReplacePreviousMatch(), texts.findAndReplaceNextMatch(),
                           texts.findAndReplaceClose(), texts.findAndReplaceReplace(),
                           texts.findAndReplaceReplaceAll()};
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        m_buttons.at(i)->setToolTip(tips.at(i));
        m_buttons.at(i)->setAccessibleName(tips.at(i));
        QPalette palette = m_buttons.at(i)->palette();
        palette.setColor(QPalette::ButtonText, colors.onSurface);
        m_buttons.at(i)->setPalette(palette);
    }
    m_buttons.at(3)->setText(texts.findAndReplaceReplace());
    m_buttons.at(4)->setText(texts.findAndReplaceReplaceAll());
    for (QLineEdit* field : {m_find, m_replace}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, colors.surface);
        palette.setColor(QPalette::Text, colors.onSurface);
        palette.setColor(QPalette::PlaceholderText, colors.onSurfaceVariant);
        field->setPalette(palette);
    }
    setLabelTextColor(m_result, colors.onSurfaceVariant);
    // The "no result" text is translated, so it is written again here in case the language has
    // changed.
    m_result->setText(resultText());
    ZunoWidget::applyTheme();
}

void EditorFindBar::paintEvent(QPaintEvent*) {
    paintEditorCard(this);
}
