#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ScheduledCall;

/// A rounded, tinted box around its children that reacts to a tap and, when given one, to a long press.
/// Given a tap, it is a button: Tab reaches it, Space and Enter press it, and a screen reader reads it by
/// its accessible name (its caption, else its tooltip, else the labels inside it).
class ResearchTapArea : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kLongPress{500};

    explicit ResearchTapArea(QWidget* parent = nullptr, Clock* clock = nullptr);
    ~ResearchTapArea() override;

    void setOnTap(std::function<void()> onTap);
    void setOnLongPress(std::function<void()> onLongPress);
    void setLook(const QColor& fill, const QColor& border, double radius, double borderWidth = 1);
    /// A caption drawn centred in the box itself, with `padding` around it in the size hint.
    void setCaption(const QString& text, const QFont& font, const QColor& color, QMargins padding);
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;
    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Clock& clock() const;
    void tap();

    Clock* m_clock;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    std::unique_ptr<ScheduledCall> m_pendingLongPress;
    bool m_longPressFired = false;
    bool m_pressed = false;
    QColor m_fill = Qt::transparent;
    QColor m_border = Qt::transparent;
    double m_radius = 8;
    double m_borderWidth = 1;
    QString m_caption;
    QFont m_captionFont;
    QColor m_captionColor;
    QMargins m_captionPadding;
};
