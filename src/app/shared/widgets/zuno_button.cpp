/*
 * Draws a pill-shaped button by hand and turns pointer and accessibility input into one action.
 * Setters that affect looks or size write to m_options and go through updateFrame(), which settles
 * size, cursor and spinner and asks for a repaint. The two animations only request repaints;
 * paintEvent() reads their current values. Measuring and painting share leadingWidth() and
 * pillRect(), so a layout change must keep sizeHint(), captionRect() and paintEvent() in step.
 */
#include "shared/widgets/zuno_button.h"

#include "shared/utils/color_contrast.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "start/theme/color_opacity.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

#include <cmath>

namespace {

constexpr double kRadius = 24;
constexpr int kSpinnerBox = 10;
constexpr int kSpinnerGap = 12;
constexpr int kIconGap = 8;
// The least contrast of a caption with its fill: the accessibility threshold for body text.
constexpr double kMinCaptionContrast = 4.5;

// Speeds up quickly and settles slowly. The spline's last point has to be (1, 1), or the curve
// would not end at the full zoom.
QEasingCurve fastOutSlowIn() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

QString toString(ZunoButtonStyle style) {
    return style == ZunoButtonStyle::filled ? QStringLiteral("ZunoButtonStyle.filled")
                                            : QStringLiteral("ZunoButtonStyle.outlined");
}

ZunoButton::ZunoButton(Options options, QWidget* parent) : ZunoWidget(parent), m_options(std::move(options)) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    m_zoom = new QVariantAnimation(this);
    m_zoom->setStartValue(1.0);
    m_zoom->setEndValue(kZoomedScale);
    m_zoom->setDuration(kZoomMs);
    m_zoom->setEasingCurve(fastOutSlowIn());
    connect(m_zoom, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // On a mobile-sized window the finished zoom-in is run back at once, which makes the pulse.
    // The direction check keeps the end of the backward run from starting another one.
    connect(m_zoom, &QVariantAnimation::finished, this, [this] {
        if (m_zoom->direction() == QAbstractAnimation::Forward && LayoutHelper::isDisplayMobile(this)) {
            zoom(false);
        }
    });
    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(1200);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Going through press() gives this action the same enabled check and haptic as a click.
    AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
    nameForAssistiveTechnologies();
    updateFrame();
}

void ZunoButton::setText(const QString& text) {
    m_options.text = text;
    nameForAssistiveTechnologies();
    updateFrame();
}

void ZunoButton::nameForAssistiveTechnologies() {
    // The caption is painted; an icon-only button keeps the name its owner gave it.
    if (!m_options.text.isEmpty()) {
        setAccessibleName(m_options.text);
    }
}

// The spinner adds 22 to leadingWidth(), so the size hint changes too and updateFrame() has to
// tell the layout.
void ZunoButton::setLoading(bool loading) {
    m_options.loading = loading;
    updateFrame();
}

void ZunoButton::setButtonEnabled(bool enabled) {
    m_options.enabled = enabled;
    updateFrame();
}

void ZunoButton::setButtonStyle(ZunoButtonStyle style) {
    m_options.style = style;
    updateFrame();
}

void ZunoButton::setOnPressed(std::function<void()> onPressed) {
    m_options.onPressed = std::move(onPressed);
}

// While shrinking, m_zoomed is already false, so the running state keeps the animated value in
// use; at rest and not zoomed the scale is exactly 1.
double ZunoButton::scale() const {
    return m_zoom->state() == QAbstractAnimation::Running || m_zoomed ? m_zoom->currentValue().toDouble()
                                                                      : 1.0;
}

QColor ZunoButton::backgroundColor() const {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    if (m_options.style == ZunoButtonStyle::outlined) {
        return Qt::transparent;
    }
    return m_options.enabled ? m_options.color.value_or(scheme.secondary)
                             : withOpacity(scheme.onPrimary, 0.1);
}

// A filled button tests its candidates in order: with ratios of 3 for dark green and 6 for the
// surface colour, the surface colour is taken; with 3 and 4 both miss 4.5 and black or white
// decides.
QColor ZunoButton::contentColor() const {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    if (m_options.style == ZunoButtonStyle::outlined) {
        return m_options.enabled ? scheme.secondary : withOpacity(scheme.onPrimary, 0.1);
    }
    if (const ColorsExtension* colors = ZunoContextExtension::colorExtension(this)) {
        if (!m_options.enabled) {
            return colors->grey;
        }
        // Dark green reads on the dark theme's white fill; on a fill as dark as itself (the light
        // theme's black) the caption takes the page's surface colour instead, and on a fill that neither
        // reads on (a strong red), black or white, whichever stands out more.
        const QColor fill = backgroundColor();
        for (const QColor& caption : {colors->darkGreen, scheme.surface}) {
            if (ColorContrast::ratio(caption, fill) >= kMinCaptionContrast) {
                return caption;
            }
        }
        const QColor black(Qt::black);
        const QColor white(Qt::white);
        return ColorContrast::ratio(black, fill) >= ColorContrast::ratio(white, fill) ? black : white;
    }
    return m_options.enabled ? scheme.onPrimary : withOpacity(scheme.onPrimary, 0.38);
}

QFont ZunoButton::captionFont() const {
    const ZunoTextStyle style = m_options.textStyle.value_or(ZunoContextExtension::textTheme(this).bodySmall);
    return ZunoContextExtension::font(this, style);
}

// The spinner takes 10 + 12 = 22 and a default icon 24 + 8 = 32, so both together take 54. The
// icon's gap drops out without text, the spinner's stays. paintEvent() advances x by the same
// steps.
double ZunoButton::leadingWidth() const {
    double width = m_options.loading ? kSpinnerBox + kSpinnerGap : 0;
    if (m_options.icon != ZunoGlyph::none) {
        width += m_options.iconSize + (m_options.text.isEmpty() ? 0 : kIconGap);
    }
    return width;
}

// Scaling up by 3 % needs that much room inside the widget, so the pill is inset by it.
QRectF ZunoButton::pillRect() const {
    // A 200 wide widget gets an inset of 1 + 200 * 0.03 / 2 = 4, leaving a pill of 192 that grows
    // to 197.76 and still fits. At the default height the 1 above and below is enough: 50 * 1.03 =
    // 51.5 of 52.
    const double inset = 1.0 + width() * (kZoomedScale - 1.0) / 2.0;
    return QRectF(rect()).adjusted(inset, 1.0, -inset, -1.0);
}

// Starts as if the contents were left-aligned; paintEvent() centres them and takes only the width
// from here. That width is negative when the button is too narrow.
QRectF ZunoButton::captionRect() const {
    const QRectF inner = pillRect().adjusted(m_options.padding.left(), m_options.padding.top(),
                                             -m_options.padding.right(), -m_options.padding.bottom());
    return inner.adjusted(leadingWidth(), 0, 0, 0);
}

QSize ZunoButton::sizeHint() const {
    const int height = qRound(m_options.height);
    if (m_options.width) {
        return {qRound(*m_options.width), height};
    }
    return {widthFor(m_options.text), height};
}

// With default padding, no icon and a caption of 100, pill is 132 and the result is 134 / 0.97 =
// 138.1, rounded up to 139; rounding down could cut the caption.
int ZunoButton::widthFor(const QString& text) const {
    double pill = leadingWidth() + m_options.padding.left() + m_options.padding.right();
    if (!text.isEmpty()) {
        pill += QFontMetricsF(captionFont()).horizontalAdvance(text);
    }
    // The inverse of pillRect(): the widget width whose pill holds `pill`.
    return qCeil((pill + 2.0) / (1.0 - (kZoomedScale - 1.0)));
}

void ZunoButton::applyTheme() {
    updateFrame();
}

void ZunoButton::updateFrame() {
    setFixedHeight(qRound(m_options.height));
    if (m_options.width) {
        setFixedWidth(qRound(*m_options.width));
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    setCursor(m_options.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_options.loading) {
        // Starting a running animation does nothing, so an unrelated update doesn't make the
        // spinner jump.
        m_spinner->start();
    } else {
        m_spinner->stop();
    }
    updateGeometry();
    update();
}

void ZunoButton::zoom(bool in) {
    m_zoomed = in;
    // Reversing a running animation continues from its present value: a pointer that leaves 100 ms
    // into the 200 ms zoom shrinks the button back in 100 ms. Only a stopped one needs start(),
    // which begins at the end that fits the direction.
    m_zoom->setDirection(in ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_zoom->state() != QAbstractAnimation::Running) {
        m_zoom->start();
    }
    update();
}

// Shared by the mouse and the accessible action. The zoom comes before the enabled check so that a
// disabled button still responds visibly.
void ZunoButton::press() {
    zoom(true);
    if (!m_options.enabled) {
        return;
    }
    HapticUtils::lightFeedback();
    if (m_options.onPressed) {
        m_options.onPressed();
    }
}

void ZunoButton::enterEvent(QEnterEvent* event) {
    zoom(true);
    ZunoWidget::enterEvent(event);
}

void ZunoButton::leaveEvent(QEvent* event) {
    zoom(false);
    ZunoWidget::leaveEvent(event);
}

void ZunoButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressedInside = true;
        zoom(true);
        event->accept();
        return;
    }
    ZunoWidget::mousePressEvent(event);
}

void ZunoButton::mouseReleaseEvent(QMouseEvent* event) {
    // Only a press that began on this button counts, and the flag is cleared before the action
    // runs. Releasing outside the rectangle cancels the click.
    if (event->button() == Qt::LeftButton && m_pressedInside) {
        m_pressedInside = false;
        if (rect().contains(event->position().toPoint())) {
            press();
        }
        event->accept();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}

void ZunoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double factor = scale();
    // Moves the centre to the origin and back so the button grows evenly on all sides instead of
    // from its top left corner.
    painter.translate(centre);
    painter.scale(factor, factor);
    painter.translate(-centre);

    const QRectF pill = pillRect();
    // Capped at half the shorter side: at height 52 the pill is 50 high and keeps 24, at height 32
    // it is 30 high and gets 15.
    const double radius = qMin(kRadius, qMin(pill.width(), pill.height()) / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(pill, radius, radius);
    if (m_options.style == ZunoButtonStyle::outlined && m_options.enabled) {
        painter.setPen(
            QPen(m_options.color.value_or(ZunoContextExtension::colorScheme(this).onPrimary), 1.0));
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width inwards keeps the 1-wide line inside the pill.
        painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    const QColor content = contentColor();
    const QFont font = captionFont();
    const QFontMetricsF metrics(font);
    const QRectF inner = pill.adjusted(m_options.padding.left(), m_options.padding.top(),
                                       -m_options.padding.right(), -m_options.padding.bottom());
    const QString caption =
        metrics.elidedText(m_options.text, Qt::ElideRight, qMax(0.0, captionRect().width()));
    // Spinner, icon and caption are centred as one group: 100 used of an inner width of 160 starts
    // 30 in. A group that is too wide starts at the left padding.
    const double used = leadingWidth() + (caption.isEmpty() ? 0 : metrics.horizontalAdvance(caption));
    double x = inner.left() + qMax(0.0, (inner.width() - used) / 2.0);
    const double middle = inner.center().y();
    if (m_options.loading) {
        const QRectF box(x + 1, middle - kSpinnerBox / 2.0 + 1, kSpinnerBox - 2, kSpinnerBox - 2);
        painter.setPen(QPen(content, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise; the minus sign turns the
        // three-quarter arc clockwise.
        painter.drawArc(box, qRound(-m_spinner->currentValue().toDouble() * 16), 270 * 16);
        x += kSpinnerBox + kSpinnerGap;
    }
    if (m_options.icon != ZunoGlyph::none) {
        const QRectF box(x, middle - m_options.iconSize / 2.0, m_options.iconSize, m_options.iconSize);
        ZunoGlyphs::paint(painter, m_options.icon, box, m_options.iconColor.value_or(content));
        x += m_options.iconSize + (m_options.text.isEmpty() ? 0 : kIconGap);
    }
    if (!caption.isEmpty()) {
        // A colour in the text style wins over the computed one, also while the button is
        // disabled.
        painter.setPen(m_options.textStyle && m_options.textStyle->color.isValid()
                           ? m_options.textStyle->color
                           : content);
        painter.setFont(font);
        painter.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
}
