#pragma once

#include <QString>
#include <QStringView>

class ParseGuard;

/// The text one file gives, built under the text budget (kMaxTextChars): each append is charged as it
/// is made, and the one that passes the budget keeps what fits and stops the parse by throwing
/// PromptText::Cut. The treatment that catches it ends the text with one line saying it was cut and
/// what was left out. Every append also checks the parse's deadline.
class PromptText {
public:
    /// Thrown by an append that passed the budget.
    struct Cut {};

    explicit PromptText(ParseGuard& guard);

    /// Appends `text`; throws Cut when it does not fit whole.
    void append(QStringView text);
    void append(QChar character) { append(QStringView(&character, 1)); }
    /// Appends what fits of `text`; false, with the text marked as cut, when that is not all of it.
    bool appendWithinBudget(QStringView text);
    /// Throws Cut when an append has passed the budget.
    void stopWhenCut() const;

    qsizetype size() const { return m_text.size(); }
    /// Drops what was appended after the first `size` characters: a writer that turned out to have
    /// nothing to give takes its text back.
    void truncate(qsizetype size);
    /// What the cut line names as left out after the text so far; "the rest of the file" until set.
    void setLeftOut(QString leftOut) { m_leftOut = std::move(leftOut); }

    /// The text, ended by the cut line when it was cut.
    QString take();

private:
    ParseGuard& m_guard;
    QString m_text;
    QString m_leftOut;
    bool m_cut = false;
};
