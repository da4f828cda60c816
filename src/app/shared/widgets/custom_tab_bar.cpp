/*
 * Draws equal tabs over a sliding pill in three layers: the bar paints the glass, its child
 * indicator paints the pill, and the buttons inside the indicator paint the labels on top. The
 * bar's m_selectedIndex decides what is shown: taps and keys change it through select(), the
 * controller through indexChanged, and both ways end in rebuild(), which hands it to the buttons,
 * the keyboard focus and the indicator. The indicator holds its own copy of index and count, so it
 * can tell a real change from a repeated call. applyTheme() derives the sizes from the labels and
 * needs the indicator to exist.
 */
#include "shared/widgets/custom_tab_bar.h"

#include "shared/utils/frame_ticker.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/liquid_glass.h"
#include "shared/widgets/tab_controller.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

/// One tab: its label centred on one line, the whole area taking the tap.
class CustomTabBar::TabButton : public QWidget {
public:
    TabButton(QString label, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_label(std::move(label)), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(m_label);
        // The action lets assistive technologies press the tab as a tap does. The second lambda
        // reads m_selected when it is called, so setSelected() has to store the new value before
        // it announces the change.
        AccessibleControl::describe(this, QAccessible::PageTab, [this] { m_onTap(); }).checkedBy([this] {
            return m_selected;
        });
    }

    void setSelected(bool selected) {
        // The bar's rebuild() calls this on its buttons for every selection; without the early
        // return, tabs whose state stayed the same would be announced as changed too.
        if (selected == m_selected) {
            return;
        }
        m_selected = selected;
        AccessibleControl::checkedChanged(this);
        update();
    }
    bool isSelected() const { return m_selected; }
    const QString& label() const { return m_label; }
    void setLabel(const QString& label) {
        m_label = label;
        setAccessibleName(m_label);
        update();
    }

    // Static and given its context, so that the bar can measure labels at the selected weight
    // without asking a particular button.
    static ZunoTextStyle style(const QWidget* context, bool selected) {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
        const ZunoTextStyle medium = ZunoContextExtension::textTheme(context).titleMedium;
        return selected ? medium.withWeight(600).withColor(scheme.primary)
                        : medium.withWeight(500).withColor(withOpacity(scheme.primary, 0.4));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ZunoTextStyle textStyle = style(this, m_selected);
        const QFont font = ZunoContextExtension::font(this, textStyle);
        painter.setFont(font);
        painter.setPen(textStyle.color);
        const QRect box = rect().adjusted(kButtonMargin, 0, -kButtonMargin, 0);
        painter.drawText(box, Qt::AlignCenter,
                         QFontMetrics(font).elidedText(m_label, Qt::ElideRight, box.width()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the button cancels the tap, so a press can be taken back by moving
        // away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    QString m_label;
    std::function<void()> m_onTap;
    bool m_selected = false;
};

/// The row of buttons over a pill that slides to the selected tab.
class CustomTabBar::TabIndicator : public QWidget {
public:
    TabIndicator(int selectedIndex, int count, Clock& clock, QWidget* parent)
        : QWidget(parent),
          m_index(selectedIndex),
          m_count(count),
          m_ticker(clock, [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) {
              // A late frame can come after the 300 ms are over, so the quotient is capped at 1:
              // 150 ms gives 0.5, 320 ms gives 1 and not 1.07. The update() below also runs on the
              // frame that stops the ticker, which draws the pill at its final place.
              m_progress = std::min(1.0, double(elapsed.count()) / double(kSlide.count()));
              if (m_progress >= 1.0) {
                  m_ticker.stop();
              }
              update();
          }) {
        setAttribute(Qt::WA_TranslucentBackground);
        // With both ends equal the pill stands still at its tab until the first change.
        m_from = m_to = computeAlignment(selectedIndex, count);
    }

    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

    /// A rebuild with the bar's selected index and tab count; only a change starts a slide.
    void rebuild(int selectedIndex, int count) {
        if (selectedIndex == m_index && count == m_count) {
            return;
        }
        // The new slide starts from where the pill is drawn now, so a change in the middle of a
        // slide does not make it jump. This has to be read before m_to and m_progress are
        // overwritten, as alignment() is computed from them.
        m_from = alignment();
        m_index = selectedIndex;
        m_count = count;
        m_to = computeAlignment(selectedIndex, count);
        m_progress = 0;
        m_ticker.start();
        update();
    }

    double alignment() const {
        static const QEasingCurve easeOutCubic(QEasingCurve::OutCubic);
        // The curve is fast first and slow at the end: at half the time OutCubic yields 1 - 0.5³ =
        // 0.875, so a slide from -1 to 1 is already at 0.75.
        return m_from + (m_to - m_from) * easeOutCubic.valueForProgress(m_progress);
    }
    double target() const { return m_to; }

    // The side margins equal those of the button row, so a pill of one share's width covers
    // exactly one button.
    QRectF area() const { return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

    QRectF pill() const {
        const QRectF inner = area();
        const double pillWidth = inner.width() / std::max(1, m_count);
        // The alignment is spread over the room the pill leaves free, not over the full width.
        // With an inner width of 192 and three tabs the pill is 64 wide and 128 stay free:
        // alignment 0 puts it 64 from the left, on the middle tab.
        const double x = inner.left() + (inner.width() - pillWidth) * (alignment() + 1) / 2;
        return {x, inner.top(), pillWidth, inner.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        const QRectF box = pill();
        // A radius above half the height is cut to a half circle: the indicator is 45 high, the
        // pill 37, so 18.5 is used instead of 28.
        const double radius = std::min(kPillRadius, box.height() / 2);
        painter.drawRoundedRect(box, radius, radius);
    }

private:
    int m_index;
    int m_count;
    double m_from = -1;
    double m_to = -1;
    double m_progress = 1;
    QColor m_color;
    FrameTicker m_ticker;
};

CustomTabBar::CustomTabBar(TabController* controller, QStringList labels, QWidget* parent, Clock& clock)
    : ZunoWidget(parent), m_controller(controller), m_labels(std::move(labels)) {
    setObjectName(QStringLiteral("customTabBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // One empty tab stands in for a missing list, because the clamp below needs an upper bound of
    // at least 0 and keyPressEvent() divides by the number of buttons.
    if (m_labels.isEmpty()) {
        m_labels.append(QString());
    }
    m_selectedIndex = m_controller ? std::clamp(m_controller->index(), 0, int(m_labels.size()) - 1) : 0;
    m_indicator = new TabIndicator(m_selectedIndex, int(m_labels.size()), clock, this);
    AccessibleControl::describe(m_indicator, QAccessible::PageTabList);
    auto* row = new QHBoxLayout(m_indicator);
    row->setContentsMargins(kMargin, 0, kMargin, 0);
    row->setSpacing(0);
    for (int index = 0; index < m_labels.size(); ++index) {
        auto* button = new TabButton(
            m_labels.at(index), [this, index] { select(index); }, m_indicator);
        button->setObjectName(QStringLiteral("tabButton%1").arg(index));
        row->addWidget(button, 1);
        m_buttons.append(button);
    }
    if (m_controller) {
        connect(m_controller, &TabController::indexChanged, this, [this](int index) {
            // select() stores the index before it calls the controller, so a signal that reports
            // the same index back ends here instead of rebuilding again.
            if (index != m_selectedIndex) {
                m_selectedIndex = index;
                rebuild();
            }
        });
    }
    // Both calls use the indicator and the buttons, so they come after these are built. The
    // indicator was created with the same index and count, so this first rebuild() marks the
    // selected button without starting a slide.
    applyTheme();
    rebuild();
}

CustomTabBar::~CustomTabBar() = default;

QWidget* CustomTabBar::tabButton(int index) const {
    // An index outside the list yields a null pointer.
    return m_buttons.value(index);
}

double CustomTabBar::computeAlignment(int index, int count) {
    // A lone tab has nowhere to move: it sits at the start instead of dividing by zero.
    if (count <= 1) {
        return -1;
    }
    // Maps the first tab to -1 and the last to +1 in equal steps: with three tabs the places are
    // -1, 0 and 1. An index outside the range is held at the nearer end.
    return std::clamp(double(index) / double(count - 1), 0.0, 1.0) * 2 - 1;
}

double CustomTabBar::pillAlignment() const {
    return m_indicator->alignment();
}

double CustomTabBar::pillTargetAlignment() const {
    return m_indicator->target();
}

QRectF CustomTabBar::pillRect() const {
    // The pill is computed in the indicator's coordinates; as the indicator is a direct child,
    // adding its position gives the bar's.
    return m_indicator->pill().translated(m_indicator->pos());
}

QRectF CustomTabBar::pillArea() const {
    return m_indicator->area().translated(m_indicator->pos());
}

QRectF CustomTabBar::glassRect() const {
    return QRectF(m_indicator->geometry());
}

QColor CustomTabBar::indicatorColor() const {
    return withOpacity(ZunoContextExtension::colorScheme(this).primaryContainer, 0.2);
}

const LiquidGlassSettings& CustomTabBar::getOrCreateGlassSettings() {
    const QColor surface = ZunoContextExtension::colorScheme(this).surface;
    // paintEvent() asks for the settings on every paint, so they are kept until the theme's
    // surface colour differs from the one they were made with.
    if (!m_glass || surface != m_glassSurface) {
        LiquidGlassSettings settings;
        settings.glassColor = withOpacity(surface, 0.6);
        m_glass = settings;
        m_glassSurface = surface;
        ++m_glassMade;
    }
    return *m_glass;
}

void CustomTabBar::select(int index) {
    if (index == m_selectedIndex) {
        return;
    }
    // The bar shows the new selection at once and only then asks the controller to move; it does
    // not wait for the controller's signal.
    m_selectedIndex = index;
    rebuild();
    if (m_controller) {
        m_controller->animateTo(index);
    }
}

void CustomTabBar::rebuild() {
    // The tabs are one Tab stop, the selected tab, which keeps the keyboard when another is selected.
    bool hadFocus = false;
    for (int index = 0; index < m_buttons.size(); ++index) {
        TabButton* button = m_buttons.at(index);
        // Collected over all buttons, since the focus may sit on a tab before or after the newly
        // selected one; it is moved only after the loop.
        hadFocus = hadFocus || button->hasFocus();
        button->setSelected(index == m_selectedIndex);
        button->setFocusPolicy(index == m_selectedIndex ? Qt::TabFocus : Qt::NoFocus);
    }
    if (hadFocus) {
        m_buttons.at(m_selectedIndex)->setFocus(Qt::TabFocusReason);
    }
    m_indicator->rebuild(m_selectedIndex, int(m_labels.size()));
    update();
}

void CustomTabBar::keyPressEvent(QKeyEvent* event) {
    // Arrows select the tab beside the focused one, Home and End the first and the last, going round at
    // the ends, as in any tab list.
    const bool onATab = std::any_of(m_buttons.cbegin(), m_buttons.cend(),
                                    [](const TabButton* button) { return button->hasFocus(); });
    const int count = int(m_buttons.size());
    const int forward = isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
    const int backward = isRightToLeft() ? Qt::Key_Right : Qt::Key_Left;
    std::optional<int> next;
    // Arrow keys can carry the keypad modifier, so it is let through. Combinations with Ctrl,
    // Shift or Alt go to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == forward || event->key() == Qt::Key_Down) {
            next = (m_selectedIndex + 1) % count;
        } else if (event->key() == backward || event->key() == Qt::Key_Up) {
            // Adding count keeps the dividend from going negative: from tab 0 of three, (0 + 3 -
            // 1) % 3 gives 2, the last tab.
            next = (m_selectedIndex + count - 1) % count;
        } else if (event->key() == Qt::Key_Home) {
            next = 0;
        } else if (event->key() == Qt::Key_End) {
            next = count - 1;
        }
    }
    if (!onATab || !next) {
        ZunoWidget::keyPressEvent(event);
        return;
    }
    select(*next);
    event->accept();
}

void CustomTabBar::setLabels(const QStringList& labels) {
    Q_ASSERT(labels.size() == m_labels.size());
    m_labels = labels;
    for (int index = 0; index < m_buttons.size(); ++index) {
        // The buttons are kept and only their texts change, so the number of labels must stay the
        // one the bar was built with; the indicator's width and pill are computed from it as well.
        m_buttons.at(index)->setLabel(m_labels.value(index));
    }
    // The tabs' shares are measured on their labels.
    applyTheme();
}

void CustomTabBar::applyTheme() {
    getOrCreateGlassSettings();
    m_indicator->setColor(indicatorColor());
    // Every share is as wide as the widest label with its margins, measured at the selected weight.
    const QFontMetrics metrics(ZunoContextExtension::font(this, TabButton::style(this, true)));
    int widest = 0;
    for (const QString& label : m_labels) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    // Measuring at the heavier selected weight keeps the widths unchanged when the selection
    // moves. A widest label of 40 gives a share of 64; three tabs then make the indicator 3 * 64 +
    // 8 = 200 wide.
    const int share = widest + 2 * kButtonMargin;
    for (TabButton* button : m_buttons) {
        button->setFixedWidth(share);
        button->update();
    }
    const int indicatorWidth = share * int(m_labels.size()) + 2 * kMargin;
    m_indicator->setFixedSize(indicatorWidth, kHeight - 2 * kMargin);
    setMinimumWidth(std::min(indicatorWidth + 2 * kMargin, 4000));
    placeIndicator();
    update();
}

void CustomTabBar::placeIndicator() {
    // The indicator has a fixed size, so a wider bar leaves equal room on both sides of it. This
    // must run again whenever either width changes.
    m_indicator->move((width() - m_indicator->width()) / 2, kMargin);
}

void CustomTabBar::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placeIndicator();
}

void CustomTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = glassRect();
    LiquidGlass::paint(painter, box, std::min(kGlassRadius, box.height() / 2), getOrCreateGlassSettings(),
                       ZunoContextExtension::colorScheme(this).primary);
}
