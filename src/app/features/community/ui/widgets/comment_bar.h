#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class PostDetailCubit;
class QLineEdit;
class QPlainTextEdit;
class ZunoIconButton;

/// The field to write a comment on a post and its send button. A sent text stays in the field, with the
/// button busy, until the holder reports it stored; then the field is cleared and loses the focus. A
/// failure keeps the text and shows the error toast.
class CommentBar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMaxGrowingLines = 5;

    enum class Field {
        /// One line, which Return sends too; the text goes exactly as typed.
        singleLine,
        /// One line growing with the text up to kMaxGrowingLines; the text goes trimmed, and nothing
        /// goes when only blanks are left.
        growing,
    };

    CommentBar(std::shared_ptr<PostDetailCubit> cubit, Field field, const QString& hint,
               QWidget* parent = nullptr);

    QString text() const;
    /// The text field: a QLineEdit for a single line, a QPlainTextEdit when growing.
    QWidget* field() const;
    QWidget* sendButton() const;

protected:
    void applyTheme() override;

private:
    void sendComment();
    QCoro::Task<> send(QString text);
    void setSending(bool sending);
    void clearField();
    /// Fits the growing field to its lines.
    void fitField();

    std::shared_ptr<PostDetailCubit> m_cubit;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    ZunoIconButton* m_send = nullptr;
    bool m_sending = false;
    /// The space above and below the growing field's lines; none in the single line, which centres.
    int m_verticalPadding = 0;
};
