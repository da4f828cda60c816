#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class LocalizationScope;
class QWidget;

/// Runs `retranslate` each time `widget` can read its texts anew: when it is made or shown inside a
/// localization scope, when it moves into another scope, and whenever its scope changes language. A
/// widget built before it joins the window (a polish outside every scope) gets its texts once it shows.
class LocalizationWatch : public QObject {
    Q_OBJECT

public:
    LocalizationWatch(QWidget* widget, std::function<void()> retranslate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followScope();

    QWidget* m_widget;
    std::function<void()> m_retranslate;
    QPointer<const LocalizationScope> m_scope;
};
