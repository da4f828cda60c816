#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

/// The keyboard's way into and out of a dialog, sheet or panel: when `panel` shows it takes the focus
/// (unless it is already inside), when it hides the focus goes back to the widget that had it before
/// (also when the panel went under with the page below it and came back with it), else to the fallback,
/// else to the window's first Tab stop, and an Escape that
/// nothing inside the panel took runs `onEscape` (when one is given).
class FocusReturn : public QObject {
    Q_OBJECT

public:
    explicit FocusReturn(QWidget* panel, std::function<void()> onEscape = {});

    /// The widget that takes the focus when the panel hides and nothing that is still shown had it before
    /// (a panel that opened by itself, say), so the keyboard is never left on nothing.
    void setFallback(QWidget* fallback) { m_fallback = fallback; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeFocus();
    void giveFocusBack();

    QWidget* m_panel;
    std::function<void()> m_onEscape;
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_fallback;
};

/// Moves the focus to the next (`next`) or previous widget inside `panel` that Tab stops at, going round
/// at its ends, so Tab and Shift+Tab never leave a modal panel for the page it covers. A modal panel
/// answers its focusNextPrevChild with it. Always true: with no such widget the focus stays.
bool focusNextPrevWithin(QWidget* panel, bool next);

/// Gives the focus to the first widget inside `panel` that Tab stops at, as a page does when it opens;
/// with none the focus stays where it is.
void focusFirstWithin(QWidget* panel);
