#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <memory>

class Clock;
class QWidget;
class ScheduledCall;

/// A small card that shows a link's address below the link while the pointer is over it. The owner
/// tells it when the pointer enters and leaves the target; the card tells it itself. 100 ms after the
/// pointer leaves the target or the card, the card goes unless the pointer is over the card (or back on
/// the target). Destroying the menu removes its card.
class HoverMenu : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCloseDelay{100};
    static constexpr int kMaxWidth = 200;

    /// `overlay` is the widget the card is shown in; `target` is in `overlay`'s coordinates.
    HoverMenu(QWidget* overlay, QRect target, QString text, Clock& clock, QObject* parent = nullptr);
    ~HoverMenu() override;

    QRect target() const { return m_target; }
    void setTarget(QRect target) { m_target = target; }
    /// The card on show; null while hidden.
    QWidget* shownMenu() const { return m_menu; }
    bool mayClose() const { return m_mayClose; }
    bool isOverTarget() const { return m_overTarget; }

    void targetEntered();
    void targetLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();
    void hide();
    void scheduleClose();

    QPointer<QWidget> m_overlay;
    QRect m_target;
    QString m_text;
    Clock& m_clock;
    QPointer<QWidget> m_menu;
    bool m_mayClose = true;
    bool m_overTarget = false;
    std::unique_ptr<ScheduledCall> m_pendingClose;
};
