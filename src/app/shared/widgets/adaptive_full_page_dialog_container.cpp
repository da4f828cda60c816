/*
 * Hosts one content widget and one title widget in either of two layouts and moves them across as
 * the window width changes. The constructor and each resize run applyTheme, which picks the form
 * and calls build when that form is not the one standing. build discards the old frame, hangs
 * content and title in a new one and ends in placeCard, which sizes and centres the card. The
 * close glyph, the app bar and a click beside the card share one onClose callback, which must be
 * callable because it is invoked without a check.
 */
#include "shared/widgets/adaptive_full_page_dialog_container.h"

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

/// The card's own surface and border, painted under its content.
class DialogCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        const QColor border = scheme.inverseSurface.isValid() ? scheme.inverseSurface : scheme.onSurface;
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(scheme.surface);
        // The 1-pixel pen is centred on the outline, so the half-pixel inset makes the left edge
        // cover exactly 0 to 1; an outline at 0 would lose half its width outside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // Keeps releases that nothing inside the card took from travelling up to the container. Qt
    // sends a release to the widget that was pressed, so a drag begun on the card and ended beside
    // it does not close the dialog either.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

/// The round plate in the surface colour that the close glyph sits on.
class CloseDisc : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZunoContextExtension::colorScheme(this).surface);
        painter.drawEllipse(QRectF(rect()));
    }
};

constexpr int kCloseSize = 24;

}  // namespace

AdaptiveFullPageDialogContainer::AdaptiveFullPageDialogContainer(QWidget* content, QWidget* title,
                                                                 std::function<void()> onClose,
                                                                 QWidget* parent)
    : ZunoWidget(parent), m_content(content), m_title(title), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("adaptiveDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must exist by now, since build adds the frame to it.
    applyTheme();
}

void AdaptiveFullPageDialogContainer::applyTheme() {
    // The window's width decides, not this widget's own: 700 gives the card, 699 the page.
    const Form wanted = LayoutHelper::windowWidthOf(this) >= kBreakpoint ? Form::card : Form::page;
    // m_form starts as page, so without m_built a first pass in a narrow window would build
    // nothing.
    if (!m_built || wanted != m_form) {
        build(wanted);
    }
    if (m_closeIcon) {
        m_closeIcon->setColor(ZunoContextExtension::colorScheme(this).onPrimary);
    }
    update();
}

void AdaptiveFullPageDialogContainer::build(Form form) {
    // Content and title survive every rebuild: they leave the old frame before it is deleted,
    // because a QObject deletes its children with it. Neither may be null.
    m_content->setParent(nullptr);
    m_title->setParent(nullptr);
    delete m_frame;
    // These all lived under the deleted frame. Null also marks the page form later on: placeCard
    // tests m_card and applyTheme tests m_closeIcon.
    m_card = nullptr;
    m_closeButton = nullptr;
    m_closeIcon = nullptr;
    m_appBar = nullptr;
    m_form = form;
    m_built = true;
    m_frame = new QWidget(this);
    layout()->addWidget(m_frame);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    if (form == Form::page) {
        m_appBar = new ZunoMobileAppBar(
            m_title, [this] { m_onClose(); }, {}, ZunoGlyph::back, m_frame);
        frameLayout->addWidget(m_appBar);
        frameLayout->addWidget(m_content, 1);
    } else {
        m_frame->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // A child of the frame but not in its layout, which leaves size and position to placeCard.
        m_card = new DialogCard(m_frame);
        m_card->setObjectName(QStringLiteral("dialogCard"));
        m_card->setFixedWidth(kDialogWidth);
        auto* cardLayout = new QVBoxLayout(m_card);
        // Keeps the content off the painted border; placeCard adds these two pixels to the height
        // again.
        cardLayout->setContentsMargins(1, 1, 1, 1);
        auto* scroll = new QScrollArea(m_card);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setAutoFillBackground(false);
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(0);
        auto* titleRow = new QVBoxLayout;
        titleRow->setContentsMargins(24, 24, 24, 0);
        titleRow->addWidget(m_title);
        columnLayout->addLayout(titleRow);
        columnLayout->addWidget(m_content);
        columnLayout->addStretch();
        scroll->setWidget(column);
        // QScrollArea fills its widget's background; the card paints its own surface and border.
        column->setAutoFillBackground(false);
        cardLayout->addWidget(scroll);
        // Belongs to the frame rather than the card, since it sticks out past the card's corner
        // and a parent clips its children.
        m_closeButton = new CloseDisc(m_frame);
        m_closeButton->setFixedSize(kCloseSize, kCloseSize);
        ZunoSVGIcon::Options close;
        close.size = kCloseSize;
        close.glyph = ZunoGlyph::closeFilled;
        close.onTap = [this] { m_onClose(); };
        m_closeIcon = new ZunoSVGIcon(close, m_closeButton);
        m_closeIcon->setObjectName(QStringLiteral("dialogClose"));
        // Changing a widget's parent hides it, so both are shown again once they sit in the
        // column.
        m_content->show();
        m_title->show();
    }
    m_frame->show();
    placeCard();
}

void AdaptiveFullPageDialogContainer::placeCard() {
    if (!m_card) {
        return;
    }
    const int available = height() - 2 * kMargin;
    // A scroll area hints at most a few hundred pixels, whatever it holds; the card grows to its content.
    const auto* scroll = m_card->findChild<QScrollArea*>();
    const int wanted =
        scroll && scroll->widget() ? scroll->widget()->sizeHint().height() + 2 : m_card->sizeHint().height();
    // In a container 600 high, 576 are available: a column of 300 gives a card of 302 at y 149,
    // one of 900 gives 576 at y 12 and scrolls. The floor of 80 wins even when less is available.
    const int cardHeight = qMax(80, qMin(available, wanted));
    m_card->setFixedHeight(cardHeight);
    const int x = (width() - kDialogWidth) / 2;
    const int y = (height() - cardHeight) / 2;
    m_card->move(x, y);
    // The close button sits in the top right corner of the card and its margin, so its centre falls on
    // the card's own corner.
    m_closeButton->move(x + kDialogWidth + kMargin - kCloseSize, y - kMargin);
    m_closeButton->raise();
}

void AdaptiveFullPageDialogContainer::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // Comes before placeCard because it may replace the card that is to be placed.
    applyTheme();
    placeCard();
}

void AdaptiveFullPageDialogContainer::mouseReleaseEvent(QMouseEvent* event) {
    // The card's geometry is in frame coordinates; they match this widget's because the frame
    // fills it without margins.
    if (m_form == Form::card && event->button() == Qt::LeftButton && m_card &&
        !m_card->geometry().contains(event->position().toPoint())) {
        m_onClose();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}

void AdaptiveFullPageDialogContainer::paintEvent(QPaintEvent*) {
    // The card form paints nothing here, so what lies behind the dialog stays visible around the
    // card.
    if (m_form == Form::page) {
        QPainter painter(this);
        painter.fillRect(rect(), ZunoContextExtension::colorScheme(this).surface);
    }
}
