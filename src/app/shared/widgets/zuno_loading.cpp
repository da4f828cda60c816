/*
 * Spins an arc by drawing it once into an image and then painting that image at a new angle on
 * each tick. The ticker runs only between the show and hide events, so a hidden spinner asks for
 * no repaints. The arc is drawn again only when its size, pixel ratio or colour no longer matches.
 */
#include "shared/widgets/zuno_loading.h"

#include "l10n/app_localizations.h"
#include "shared/utils/turned_picture.h"
#include "shared/widgets/accessible_control.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kTurnMs = 1200;

}  // namespace

ZunoLoading::ZunoLoading(std::optional<double> size, QWidget* parent)
    : ZunoWidget(parent),
      // A small spinner turns smoothly enough on the grid's frames, and repaints with the other animations.
      m_spin(
          Clock::system(),
          [this](std::chrono::milliseconds elapsed, auto) {
              // The angle follows elapsed time and not a count of frames, so a late frame does not
              // slow the turn: 300 ms gives 90 degrees, and 1500 ms gives 450, wrapped to 90.
              m_degrees = std::fmod(360.0 * double(elapsed.count()) / kTurnMs, 360.0);
              update();
          },
          FrameTicker::kGridFrame) {
    // A size of 16 gives a side of 32; a zero or negative size still gives 1.
    const int side = size ? qMax(1, qRound(*size * 2)) : 40;
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    AccessibleControl::describeNamed(this, QAccessible::ProgressBar, &AppLocalizations::attachmentLoading);
}

void ZunoLoading::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ZunoLoading::showEvent(QShowEvent* event) {
    m_degrees = 0;
    m_spin.start();
    ZunoWidget::showEvent(event);
}

void ZunoLoading::hideEvent(QHideEvent* event) {
    m_spin.stop();
    ZunoWidget::hideEvent(event);
}

void ZunoLoading::paintEvent(QPaintEvent*) {
    const QColor color = m_color.value_or(ZunoContextExtension::colorScheme(this).primary);
    const qreal ratio = devicePixelRatioF();
    if (!TurnedPicture::fits(m_arc, size(), ratio) || m_arcColor != color) {
        // A side of 40 gives a stroke of 4, and the stroke never gets thinner than 1.
        const double stroke = qMax(1.0, width() / 10.0);
        m_arc = TurnedPicture::arc(size(), ratio, QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke),
                                   QPen(color, stroke, Qt::SolidLine, Qt::RoundCap), 270);
        m_arcColor = color;
    }
    QPainter painter(this);
    TurnedPicture::draw(painter, m_arc, QRectF(rect()).center(), m_degrees);
}
