/*
 * Shows the app context in one of three looks: a plain capture button, a chip for the focused app,
 * or a filled chip for a captured context. Cubit changes and focus reports both lead to render,
 * which picks the look from the state and m_lastReport, fills the chip through showChip and ends
 * in applyTheme, which sets colours and width. Focus reports are listened to only while nothing is
 * captured. Presses change nothing here directly: they call the cubit, and its next state brings
 * the new look.
 */
#include "features/home/widgets/app_context_chip.h"

#include "core/errors/detached_task.h"
#include "core/helpers/text_shortening.h"
#include "core/services/screen_context_service.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/action_button_widget.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr double kChipRadius = 8;
constexpr int kChipTrailingGlyph = 12;
}  // namespace

AppContextChip::AppContextChip(std::shared_ptr<HomeCubit> cubit,
                               std::shared_ptr<ScreenContextService> screenContext, QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)), m_screenContext(std::move(screenContext)) {
    setObjectName(QStringLiteral("appContextChip"));
    setFixedHeight(kHeight);
    setMaximumWidth(kMaxWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    ActionButtonWidget::Options plain;
    plain.icon = ZunoGlyph::appWindow;
    plain.onTap = [this] { detach(m_cubit->loadCurrentAppContext()); };
    m_plain = new ActionButtonWidget(plain, this);
    m_plain->setObjectName(QStringLiteral("appContextCaptureButton"));
    m_plain->setAccessibleName(QStringLiteral("App context"));
    row->addWidget(m_plain);

    m_icon = new QLabel(this);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setObjectName(QStringLiteral("appContextIcon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_icon);
    ZunoSVGIcon::Options fallback;
    fallback.size = kIconSize;
    fallback.glyph = ZunoGlyph::appWindow;
    m_fallbackIcon = new ZunoSVGIcon(fallback, this);
    m_fallbackIcon->setObjectName(QStringLiteral("appContextFallbackIcon"));
    row->addWidget(m_fallbackIcon);
    m_name = new QLabel(this);
    // App names and window titles may contain markup; plain text shows it as typed.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("appContextLabel"));
    // The label's own text must not drive the row's width: fitLabel shortens the text to the width
    // the layout gives, and applyTheme sets the chip's limits.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);
    ZunoSVGIcon::Options trailing;
    trailing.size = kChipTrailingGlyph;
    m_trailing = new ZunoSVGIcon(trailing, this);
    m_trailing->setObjectName(QStringLiteral("appContextTrailing"));
    row->addWidget(m_trailing);

    connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(m_cubit->state()); });
    render(m_cubit->state());
}

AppContextChip::~AppContextChip() {
    // Disconnects while the members the report handler uses still exist; QObject's own cleanup
    // comes after they are gone.
    listen(false);
}

QString AppContextChip::capturedLabel(const QString& appName, const QString& windowTitle) {
    const QString label = windowTitle == appName ? appName : appName + QStringLiteral(" – ") + windowTitle;
    return shortenToCharacters(label, kLabelCharacters);
}

QString AppContextChip::labelText() const {
    // m_label keeps the last chip's text when the look goes back to the plain button, so the look
    // is checked first.
    return m_look == Look::plainButton ? QString() : m_label;
}

bool AppContextChip::showsFallbackIcon() const {
    // Asks isHidden, not isVisible, so the answer also holds while the chip's window is not shown.
    return m_look != Look::plainButton && !m_fallbackIcon->isHidden();
}

void AppContextChip::listen(bool on) {
    // render calls this on every pass; without this check each pass would add another connection.
    if (on == bool(m_reports)) {
        return;
    }
    if (!on) {
        disconnect(m_reports);
        m_reports = {};
        // Forgotten with the connection, so once a captured context is cleared the chip waits for
        // a new report and does not show the app from before the capture.
        m_lastReport.reset();
        return;
    }
    m_reports = connect(m_screenContext.get(), &ScreenContextService::focusedAppChanged, this,
                        [this](const std::shared_ptr<const FocusedAppInfo>& info) {
                            // A null report is kept too and brings back the plain button.
                            m_lastReport = info;
                            render(m_cubit->state());
                        });
}

void AppContextChip::render(const HomeState& state) {
    if (state.currentAppContext) {
        listen(false);
        m_look = Look::captured;
        const CurrentAppContextModel& context = *state.currentAppContext;
        showChip(capturedLabel(context.appName, context.windowTitle), context.iconBytes, true);
        setToolTip(plainToolTip(context.appName == context.windowTitle ? context.appName : context.label()));
    } else {
        listen(true);
        if (m_lastReport) {
            m_look = Look::focusedApp;
            showChip(m_lastReport->appName, m_lastReport->iconBytes, false);
            setToolTip(plainToolTip(m_lastReport->appName));
        } else {
            m_look = Look::plainButton;
            setToolTip(QString());
        }
    }
    // The button and the chip's parts share one row, so one set is hidden while the other shows.
    // Which of the two icons a chip shows was settled in showChip, so they are only hidden here.
    const bool plain = m_look == Look::plainButton;
    m_plain->setVisible(plain);
    m_name->setVisible(!plain);
    m_trailing->setVisible(!plain);
    if (plain) {
        m_icon->hide();
        m_fallbackIcon->hide();
    }
    // These margins are counted again in applyTheme's fixed width; change both together.
    layout()->setContentsMargins(plain ? 0 : 8, 0, plain ? 0 : 6, 0);
    // A focused-app chip takes a press anywhere, a captured one only around its cross, so the hand
    // cursor moves there.
    setCursor(m_look == Look::focusedApp ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_trailing->setCursor(m_look == Look::captured ? Qt::PointingHandCursor : Qt::ArrowCursor);
    applyTheme();
}

void AppContextChip::showChip(const QString& label, const std::optional<QByteArray>& iconBytes,
                              bool captured) {
    m_label = label;
    QImage icon;
    if (iconBytes && !iconBytes->isEmpty()) {
        // The host sends PNG; a reader left to guess would load every picture plugin Qt has first.
        icon = QImage::fromData(*iconBytes, "PNG");
    }
    // Missing, empty and undecodable bytes all leave a null image and so end in the fallback icon.
    const bool fallback = icon.isNull();
    if (!fallback) {
        m_icon->setPixmap(QPixmap::fromImage(
            icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    m_icon->setVisible(!fallback);
    m_fallbackIcon->setVisible(fallback);
    m_trailing->setGlyph(captured ? ZunoGlyph::close : ZunoGlyph::plus);
    fitLabel();
}

void AppContextChip::fitLabel() {
    // Elides from m_label, not from the text on show, so letters cut in a narrow row return when
    // the chip widens.
    m_name->setText(m_name->fontMetrics().elidedText(m_label, Qt::ElideRight, qMax(0, m_name->width())));
}

void AppContextChip::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    // The theme's primary and on-primary colours are one colour, so the captured look writes in the
    // surface's.
    const QColor foreground = m_look == Look::captured ? colors.surface : colors.onSurface;
    // Set before the widths below are measured, as they depend on this font.
    m_name->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelMedium));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(foreground.name(QColor::HexArgb)));
    m_fallbackIcon->setColor(foreground);
    m_trailing->setColor(foreground);
    // Room for the whole label when it fits under the chip's widest; in a crowded row the chip gives way
    // before the buttons beside it, down to a few letters of its label.
    if (m_look != Look::plainButton) {
        // Left margin, icon, glyph, right margin and the two gaps of the row: kIconSize + 38. A
        // label 100 wide then wants kIconSize + 140, with the 2 spare pixels added below.
        const int fixed = 8 + 6 + kIconSize + 6 + kChipTrailingGlyph + 6;
        const int wanted = fixed + m_name->fontMetrics().horizontalAdvance(m_label) + 2;
        const int widest = qMin(kMaxWidth, wanted);
        // Capped at the widest, so a label shorter than "Ab…" does not get a minimum above its
        // maximum.
        setMinimumWidth(qMin(widest, fixed + m_name->fontMetrics().horizontalAdvance(QStringLiteral("Ab…"))));
        setMaximumWidth(widest);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        // Sets minimum and maximum alike; the branch above replaces both when a chip returns.
        setFixedWidth(ActionButtonWidget::kSize);
    }
    // showChip fitted the label before the font and the width limits were set, so it is fitted
    // again.
    fitLabel();
    update();
}

QSize AppContextChip::sizeHint() const {
    // The maximum width is what applyTheme worked out for the current look, so the chip asks for
    // its whole label and the layout may shrink it to the minimum.
    return {maximumWidth(), kHeight};
}

void AppContextChip::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The layout has handled the resize by now, so m_name already has its new width.
    fitLabel();
}

void AppContextChip::paintEvent(QPaintEvent*) {
    if (m_look == Look::plainButton) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focused-app look is a 12% tint of the text colour; the captured one is filled with the
    // opaque primary, which is why its text takes the surface colour.
    QColor fill = colors.onSurface;
    fill.setAlphaF(0.12f);
    if (m_look == Look::captured) {
        fill = colors.primary;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), kChipRadius, kChipRadius);
}

void AppContextChip::mouseReleaseEvent(QMouseEvent* event) {
    // Acting on release lets the user cancel a press by dragging off the chip.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        ZunoWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_look == Look::focusedApp) {
        HapticUtils::lightFeedback();
        // The cross answers 4 further out at each side and 8 above and below, so a 12 by 12 glyph
        // takes presses over 20 by 28. Releases elsewhere on a captured chip do nothing.
        detach(m_cubit->loadCurrentAppContext());
    } else if (m_look == Look::captured &&
               m_trailing->geometry().adjusted(-4, -8, 4, 8).contains(event->position().toPoint())) {
        HapticUtils::lightFeedback();
        m_cubit->clearCurrentAppContext();
    }
}
