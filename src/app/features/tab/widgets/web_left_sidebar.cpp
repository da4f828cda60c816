/*
 * Shows the sliding sidebar, with its position, visibility and mouse handling taken from the menu
 * controller and its entries from the tab state. The controller's signals and the resizes both end
 * in place(), while tab states reach render() through the binding. A tap on an entry runs
 * select(), which navigates first and then closes the controller. The panel paints over a blurred
 * picture of the widgets behind it and keeps that picture until it moves, resizes or is shown
 * again. The controller is held as a plain pointer, so it must outlive the sidebar.
 */
#include "features/tab/widgets/web_left_sidebar.h"

#include "features/tab/router_helper.h"
#include "features/tab/widgets/overlay_menu_controller.h"
#include "features/tab/widgets/tab_state_binding.h"
#include "features/tab/widgets/web_navigation_element.h"
#include "shared/widgets/focus_return.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

/// Closes the menu on a tap while the panel shows.
class TapCatcher : public QWidget {
public:
    TapCatcher(OverlayMenuController* controller, QWidget* parent)
        : QWidget(parent), m_controller(controller) {
        setObjectName(QStringLiteral("sidebarTapCatcher"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_controller->close();
        }
    }

private:
    OverlayMenuController* m_controller;
};

// One pass of a box blur of radius `radius` along the rows (`horizontal`) or the columns of `image`.
void sidebarBoxBlurPass(QImage& image, int radius, bool horizontal) {
    const int lines = horizontal ? image.height() : image.width();
    const int length = horizontal ? image.width() : image.height();
    // The line is copied first because results are written in place: reading the image directly
    // would feed blurred pixels into the next averages.
    QList<QRgb> source(length);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line)) + i
                              : reinterpret_cast<QRgb*>(image.scanLine(i)) + line;
        };
        for (int i = 0; i < length; ++i) {
            source[i] = *at(i);
        }
        for (int i = 0; i < length; ++i) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int k = i - radius; k <= i + radius; ++k) {
                // Past the ends the edge pixel is repeated, so the divisor stays the same. With
                // radius 5 and i = 0, k runs from -5 to 5 and pixel 0 counts six times out of
                // eleven.
                const QRgb pixel = source[std::clamp(k, 0, length - 1)];
                a += qAlpha(pixel);
                r += qRed(pixel);
                g += qGreen(pixel);
                b += qBlue(pixel);
            }
            const int count = 2 * radius + 1;
            *at(i) = qRgba(r / count, g / count, b / count, a / count);
        }
    }
}

// `image` under a blur of about `sigma`: three box passes each way over a copy at a quarter of the size.
QImage sidebarBackdropBlur(const QImage& image, double sigma) {
    // A sigma of 20 becomes 5 on the small copy, so the radius is (sqrt(4 * 25 + 1) - 1) / 2 =
    // 4.52, rounded to 5.
    constexpr int kScale = 4;
    // Averaging needs premultiplied colours, or transparent pixels would tint their neighbours.
    // qMax keeps a side shorter than 4 pixels from shrinking to 0, which would give a null image.
    QImage small = image
                       .scaled(qMax(1, image.width() / kScale), qMax(1, image.height() / kScale),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three passes of radius r blur like a Gaussian whose sigma² is (2r + 1)² − 1 over 4.
    const int radius =
        qMax(1, qRound((std::sqrt(4.0 * (sigma / kScale) * (sigma / kScale) + 1.0) - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        sidebarBoxBlurPass(small, radius, true);
        sidebarBoxBlurPass(small, radius, false);
    }
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/// The panel's glass face over the blurred page: surface at 90 % to 70 %, a thin primary border and a
/// soft primary glow.
class SidebarPanel : public QWidget {
public:
    static constexpr double kBackdropSigma = 20;

    explicit SidebarPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sidebarPanel"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        // The half-pixel inset centres the 1-pixel border on whole pixels, so it stays sharp and
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        if (m_backdrop.isNull()) {
            m_backdrop = sidebarBackdropBlur(pageBehind(), kBackdropSigma);
        }
        // The clip trims the backdrop to the rounded corners and is lifted before the border is
        // drawn, whose outer half lies outside the shape.
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(QPoint(0, 0), m_backdrop);
        painter.restore();
        QColor top = scheme.surface;
        top.setAlphaF(0.9f);
        QColor bottom = scheme.surface;
        bottom.setAlphaF(0.7f);
        QLinearGradient face(box.topLeft(), box.bottomRight());
        face.setColorAt(0, top);
        face.setColorAt(1, bottom);
        QColor glow = scheme.primary;
        glow.setAlphaF(0.1f);
        // The glow lies under the face and shows only through its transparency: 0.1 * (1 - 0.9) =
        // 1 % at the top left, 0.1 * (1 - 0.7) = 3 % at the bottom right.
        painter.fillPath(shape, glow);
        painter.fillPath(shape, face);
        QColor border = scheme.primary;
        border.setAlphaF(0.4f);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
    // What lies under the panel changes as it slides and while it is closed.
    void moveEvent(QMoveEvent*) override { m_backdrop = {}; }
    void resizeEvent(QResizeEvent*) override { m_backdrop = {}; }
    void showEvent(QShowEvent*) override { m_backdrop = {}; }
    // Tab and Shift+Tab go round the open sidebar's entries, not into the page under it.
    bool focusNextPrevChild(bool next) override { return focusNextPrevWithin(this, next); }

private:
    // The widgets beside the sidebar in its page, drawn as they lie under the panel.
    QImage pageBehind() const {
        QImage under(size(), QImage::Format_ARGB32_Premultiplied);
        under.fill(Qt::transparent);
        const QWidget* sidebar = parentWidget();
        const QWidget* page = sidebar ? sidebar->parentWidget() : nullptr;
        if (!page) {
            return under;
        }
        QPainter painter(&under);
        const QRect area(mapTo(page, QPoint(0, 0)), size());
        for (QWidget* sibling : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect overlap = area & sibling->geometry();
            // The sidebar is left out because rendering it would paint this panel again from
            // within its own paint event.
            if (sibling == sidebar || !sibling->isVisible() || overlap.isEmpty()) {
                continue;
            }
            // The target is relative to the panel, the source region to the sibling. With the area
            // starting at x = 10 and a sibling at x = 100, the sibling's column 0 lands in column
            // 90 of the image.
            sibling->render(&painter, overlap.topLeft() - area.topLeft(),
                            QRegion(overlap.translated(-sibling->pos())));
        }
        return under;
    }

    QImage m_backdrop;
};

/// The round logo mark beside the product name.
class LogoMark : public QWidget {
public:
    explicit LogoMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sidebarLogo"));
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = ZunoContextExtension::colorScheme(this).primary;
        painter.setPen(QPen(primary, 3));
        // The ring has its centre at (22, 22) and radius 13; the stroke starts inside it and
        // crosses it near (31, 31), like the tail of a Q.
        painter.drawEllipse(QRectF(9, 9, 26, 26));
        painter.drawLine(QPointF(28, 28), QPointF(38, 38));
    }
};

}  // namespace

WebLeftSidebar::WebLeftSidebar(OverlayMenuController* controller, QWidget* parent)
    : ZunoWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("webLeftSidebar"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Created before the panel, so the panel is stacked above it and clicks on the panel do not
    // land here.
    m_tapCatcher = new TapCatcher(controller, this);
    m_panel = new SidebarPanel(this);
    // The keyboard goes into the sidebar as it opens and back to where it was as it closes; Escape closes it.
    new FocusReturn(m_panel, [controller] { controller->close(); });

    auto* content = new QVBoxLayout(m_panel);
    content->setContentsMargins(12, 16, 12, 16);
    content->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new LogoMark(m_panel));
    auto* name = new QLabel(QStringLiteral("Quillox"), m_panel);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("sidebarProductName"));
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    name->setFont(ZunoContextExtension::font(
        this, ZunoContextExtension::textTheme(this).titleMedium.withWeight(900).withColor(scheme.primary)));
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, scheme.primary);
    name->setPalette(palette);
    header->addWidget(name, 1);
    content->addLayout(header);
    content->addSpacing(24);
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    content->addLayout(m_list);
    content->addStretch(1);
    content->addSpacing(16);

    connect(controller, &OverlayMenuController::changed, this, &WebLeftSidebar::place);
    connect(controller, &OverlayMenuController::animationTick, this, &WebLeftSidebar::place);
    // The binding may call render() from its constructor, so m_panel and m_list must exist by now.
    m_binding = new TabStateBinding(this, [this](const TabState& state) { render(state); });
    place();
}

void WebLeftSidebar::render(const TabState& state) {
    // With unchanged tabs only the highlight moves and the entries survive. The isEmpty() check
    // forces a build for the first state even if its tabs equal those of the default m_shown.
    if (state.webTabs == m_shown.webTabs && !m_entries.isEmpty()) {
        for (WebNavigationElement* entry : m_entries) {
            entry->setCurrent(entry->tab() == state.currentTab);
        }
        m_shown = state;
        return;
    }
    // The entries are deleted at once, possibly while a tap on one of them is still being handled;
    // deleted widgets leave m_list by themselves.
    qDeleteAll(m_entries);
    m_entries.clear();
    for (MainTabs tab : state.webTabs) {
        auto* entry = new WebNavigationElement(
            glyphOf(tab), [this, tab] { select(tab); }, tab, tab == state.currentTab, m_panel);
        m_list->addWidget(entry);
        m_entries.append(entry);
    }
    m_shown = state;
}

void WebLeftSidebar::select(MainTabs tab) {
    // The tap comes from an entry that the navigation may rebuild: finish with the entry first.
    QPointer<WebLeftSidebar> self(this);
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->go(RouterHelper::routePathFromMainTab(tab));
    }
    // Navigating may also destroy the sidebar, so m_controller is read only if this object still
    // exists.
    if (self) {
        m_controller->close();
    }
}

void WebLeftSidebar::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    place();
}

void WebLeftSidebar::place() {
    const bool open = m_controller->isOpen();
    // The attribute covers the children too, so clicks reach the page as soon as the menu counts
    // as closed, even while the catcher and the panel are still visible.
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    const bool catching = m_controller->fadeValue() != 0.0;
    m_tapCatcher->setVisible(catching);
    m_tapCatcher->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    m_tapCatcher->setGeometry(rect());
    const int outerWidth = kPanelWidth + kPanelMargins.left() + kPanelMargins.right();
    // The outer width is 240 + 10 + 4 = 254. An offset of -1 gives x = -244, which puts the
    // panel's right edge at -4, out of view; an offset of 0 gives x = 10.
    const int x = qRound(m_controller->slideOffset() * outerWidth) + kPanelMargins.left();
    m_panel->setGeometry(x, kPanelMargins.top(), kPanelWidth,
                         qMax(0, height() - kPanelMargins.top() - kPanelMargins.bottom()));
    m_panel->setVisible(m_controller->progress() > 0.0);
}
