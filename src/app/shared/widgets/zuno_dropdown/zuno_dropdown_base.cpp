/*
 * Shows a closed field and, while open, a popup with a search box and a list laid over the overlay
 * host. open() moves the popup to the host, fills and places it; each change of the search text
 * runs refresh(), which asks the subclass for rows through rowsFor(). A click on an entry goes to
 * chooseRow(), which tells the subclass, clears the search and closes. An event filter on the host
 * keeps the popup in place when the host is resized.
 */
#include "shared/widgets/zuno_dropdown/zuno_dropdown_base.h"

#include "shared/services/overlay_host.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Writes #AARRGGBB, which style sheets accept, so a colour keeps its alpha.
QString css(const QColor& color) {
    return color.name(QColor::HexArgb);
}

}  // namespace

ZunoDropdownBase::ZunoDropdownBase(QString hintText, QWidget* parent)
    : ZunoWidget(parent), m_hintText(std::move(hintText)) {
    setObjectName(QStringLiteral("dropdown"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Read as a combo box named by its hint; Space or Enter opens its list, as a click does.
    setAccessibleName(m_hintText);
    AccessibleControl::describe(this, QAccessible::ComboBox, [this] { open(); });

    m_popup = new QFrame(this);
    m_popup->setObjectName(QStringLiteral("dropdownList"));
    auto* column = new QVBoxLayout(m_popup);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    m_search = new QLineEdit(m_popup);
    m_search->setObjectName(QStringLiteral("dropdownSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setMinimumHeight(48);
    column->addWidget(m_search);
    m_list = new QListWidget(m_popup);
    m_list->setObjectName(QStringLiteral("dropdownEntries"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWordWrap(true);
    column->addWidget(m_list);
    m_empty = new EmptyStateWidget(std::nullopt, 8, false, m_popup);
    column->addWidget(m_empty);
    m_popup->hide();
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    // The item is turned into a row number at once, because a refresh deletes the list's items.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseRow(m_list->row(item)); });
}

// Once opened, the popup is a child of the host and would outlive this widget if it weren't
// deleted here.
ZunoDropdownBase::~ZunoDropdownBase() {
    delete m_popup;
}

QSize ZunoDropdownBase::sizeHint() const {
    return {240, kMinHeight};
}

bool ZunoDropdownBase::isOpen() const {
    return m_popup && m_popup->isVisible();
}

void ZunoDropdownBase::open() {
    if (isOpen()) {
        return;
    }
    // Over the app's root, which holds the texts, the theme and the layout direction the list reads.
    QWidget* host = overlayHost(this);
    // A change of parent hides a widget, so the popup needs the show() below. Theme and rows come
    // before placePopup() because its measurements depend on the font and the number of entries.
    m_popup->setParent(host);
    // Reports the host's resizes to eventFilter(); close() removes it again.
    host->installEventFilter(this);
    applyTheme();
    refresh();
    placePopup();
    m_popup->show();
    // Puts the popup above the host's other children.
    m_popup->raise();
    m_search->setFocus();
    update();
}

void ZunoDropdownBase::close() {
    if (!isOpen()) {
        return;
    }
    m_popup->parentWidget()->removeEventFilter(this);
    m_popup->hide();
    update();
}

void ZunoDropdownBase::chooseRow(int row) {
    // The subclass must read the row first: clearing a non-empty search runs refresh(), which asks
    // for new rows and would give the number another meaning.
    rowChosen(row);
    m_search->clear();
    close();
}

void ZunoDropdownBase::refresh() {
    const Rows rows = rowsFor(m_search->text());
    m_labels = rows.labels;
    m_list->clear();
    for (const QString& label : rows.labels) {
        auto* item = new QListWidgetItem(label, m_list);
        // These 56 per entry are also assumed by placePopup() when it works out the list's height;
        // change both together.
        item->setSizeHint(QSize(0, 32 + 24));
    }
    if (rows.selected >= 0) {
        // Only highlights the entry: choosing hangs on itemClicked, which this doesn't send.
        m_list->setCurrentRow(rows.selected);
    }
    m_list->setVisible(!rows.labels.isEmpty());
    m_empty->setVisible(rows.labels.isEmpty());
    // While closed the popup isn't placed here; open() does that itself after the refresh.
    if (isOpen()) {
        placePopup();
    }
}

void ZunoDropdownBase::placePopup() {
    QWidget* host = m_popup->parentWidget();
    // The popup hangs 4 below the field, in the host's coordinates. mapTo() requires the host to
    // be an ancestor of this widget.
    const QPoint below = mapTo(host, QPoint(0, height() + 4));
    const int rows = static_cast<int>(m_labels.size());
    // Three entries need 3 * 56 + 4 = 172; a list taller than kMaxListHeight is cut to it and
    // scrolls.
    const int listHeight = qMin(kMaxListHeight, rows * 56 + 4);
    m_list->setFixedHeight(rows > 0 ? listHeight : 0);
    // The width is fixed first so that the size hint below is worked out for it.
    m_popup->setFixedWidth(width());
    m_popup->adjustSize();
    // Limited to the room under the field, but that limit is at least 120: in a host 600 high, a
    // popup starting at 400 gets up to 200, and one starting at 550 gets up to 120 and runs past
    // the edge.
    const int height = qMin(m_popup->sizeHint().height(), qMax(120, host->height() - below.y()));
    m_popup->setGeometry(below.x(), below.y(), width(), height);
}

void ZunoDropdownBase::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QFont font =
        ZunoContextExtension::font(this, ZunoContextExtension::primaryTextTheme(this).bodyLarge);
    m_search->setFont(font);
    m_list->setFont(font);
    // The hover rule stands after the selected rule, so a selected entry under the pointer takes
    // the hover fill, the same surface variant at about half opacity.
    m_popup->setStyleSheet(
        QStringLiteral(
            "#dropdownList { background: %1; border: 1px solid %2; border-radius: 8px; }"
            "#dropdownSearch { background: %3; color: %4; border: 1px solid %5; border-radius: 8px;"
            " padding: 8px 12px 8px 12px; }"
            "#dropdownEntries { background: transparent; color: %4; outline: none; }"
            "#dropdownEntries::item { padding: 12px 18px; border-radius: 8px; }"
            "#dropdownEntries::item:selected { background: %6; color: %4; }"
            "#dropdownEntries::item:hover { background: %7; }")
            .arg(css(scheme.inverseSurface), css(scheme.primary), css(scheme.surface), css(scheme.onPrimary),
                 css(scheme.outline), css(scheme.surfaceVariant),
                 css(QColor(scheme.surfaceVariant.red(), scheme.surfaceVariant.green(),
                            scheme.surfaceVariant.blue(), 128))));
    update();
}

QColor ZunoDropdownBase::closedFillColor() const {
    // White at alpha 20 in the dark theme; the light theme's foreground keeps the field visible on white.
    QColor fill = ZunoContextExtension::colorScheme(this).onPrimary;
    fill.setAlpha(0x14);
    return fill;
}

void ZunoDropdownBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isOpen()) {
        painter.setPen(QPen(scheme.primary, 1.0));
        painter.setBrush(scheme.inverseSurface);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(closedFillColor());
    }
    painter.drawRoundedRect(box, 8, 8);

    // The right side leaves out the 18 of padding and 24 for the arrow.
    const QRectF text = QRectF(rect()).adjusted(18, 12, -18 - 24, -12);
    const QString label = selectedLabel();
    const ZunoTextStyle style = ZunoContextExtension::primaryTextTheme(this).bodyLarge;
    painter.setFont(ZunoContextExtension::font(this, style));
    painter.setPen(label.isEmpty() ? scheme.surfaceTint : style.color);
    const QString shown = label.isEmpty() ? m_hintText : label;
    // The text wraps, so it is cut only at twice the width, about two lines: a field with 200 for
    // text allows 400 before the ellipsis.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     painter.fontMetrics().elidedText(shown, Qt::ElideRight, qRound(text.width() * 2)));
    // Centres the 12 wide arrow in its 24 wide slot: in a field 240 wide it spans 204 to 216.
    const QRectF arrowBox(width() - 18 - 24 + 6, height() / 2.0 - 6, 12, 12);
    ZunoGlyphs::paint(painter, isOpen() ? ZunoGlyph::arrowUp : ZunoGlyph::arrowDown, arrowBox,
                      scheme.onPrimary);
}

void ZunoDropdownBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        isOpen() ? close() : open();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}

bool ZunoDropdownBase::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the popup's current host matter. The event is then passed on, so the host
    // still handles it.
    if (watched == m_popup->parentWidget() && event->type() == QEvent::Resize && isOpen()) {
        placePopup();
    }
    return ZunoWidget::eventFilter(watched, event);
}
