#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

/// A handle on the focus of one editor: whoever holds it can ask for the focus and hear its changes,
/// whether or not it made the editor.
class ZunoFocusNode : public QObject {
    Q_OBJECT

public:
    explicit ZunoFocusNode(QObject* parent = nullptr);

    /// Binds the node to `editor` (or unbinds it with nullptr); a node follows one editor at a time.
    void attach(QWidget* editor);
    QWidget* editor() const { return m_editor; }

    bool hasFocus() const;
    /// Gives the bound editor the keyboard focus; does nothing while unbound.
    void requestFocus();
    void unfocus();

Q_SIGNALS:
    void focusChanged(bool hasFocus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_editor;
};
