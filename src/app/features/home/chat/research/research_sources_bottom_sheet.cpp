/*
 * Shows a list of web sources in a sheet and lets the user open or copy each address. The sources
 * are JSON values from outside, so fields are read leniently: a missing or oddly typed one gets a
 * fallback, and the row stays. The list is fixed at construction, and only a theme change rebuilds
 * the body. Display uses shortened forms of an address, while opening and copying work on the full
 * text held by each row.
 */
#include "features/home/chat/research/research_sources_bottom_sheet.h"

#include "core/errors/detached_task.h"
#include "features/home/chat/research/clamped_text_view.h"
#include "features/home/chat/research/research_action_button.h"
#include "features/home/chat/research/research_label.h"
#include "features/home/chat/research/research_tap_area.h"
#include "platform/desktop/url_launcher.h"
#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/utils/url_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kSourcesSideMargin = 16;
constexpr int kSourceBadgeSize = 32;

QString sourcesTitle() {
    return QStringLiteral("Discovered Sources");
}

// Reads a field as text whatever its type: a number 42 becomes "42", and a missing key gives an
// empty string.
QString sourceText(const QJsonObject& source, QStringView key) {
    const QJsonValue value = source.value(key);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

}  // namespace

// The column must exist before render, which adds the body through layout(). A null launcher means
// the platform's default, looked up when a source is opened; one passed in is not owned and must
// outlive the sheet.
ResearchSourcesBottomSheet::ResearchSourcesBottomSheet(QJsonArray discoveredSourcesList, QWidget* parent,
                                                       UrlLauncher* launcher, Clock* clock)
    : ZunoWidget(parent), m_sources(std::move(discoveredSourcesList)), m_launcher(launcher), m_clock(clock) {
    setObjectName(QStringLiteral("researchSourcesSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    render();
}

// Opens the sheet and returns without waiting for it to close; its result is not used.
void ResearchSourcesBottomSheet::show(QWidget* context, const QJsonArray& sources) {
    auto* sheet = new ResearchSourcesBottomSheet(sources);
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("researchSourcesBottomSheet");
    options.maxHeightFraction = kHeightFraction;
    options.transparent = true;
    // The task is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, whereas the captures would die with this temporary lambda while the sheet is still
    // open.
    detach([](QCoro::Task<QVariant> shown) -> QCoro::Task<> {
        co_await shown;
    }(Sheets::show(context, sheet, std::move(options))));
}

// Asks for a fixed share of the window's height, however few sources there are, and leaves the
// width to the layout.
QSize ResearchSourcesBottomSheet::sizeHint() const {
    const QSize own = ZunoWidget::sizeHint();
    // A widget without a parent is its own window, so its height would be derived from itself;
    // then the layout's own hint is used.
    const QWidget* frame = parentWidget() ? window() : nullptr;
    return {own.width(), frame ? qRound(frame->height() * kHeightFraction) : own.height()};
}

// Both limits are inclusive: 0.8 is green, 0.79 and 0.6 are orange, and anything lower takes a
// muted theme colour. The context is needed only for that last case.
QColor ResearchSourcesBottomSheet::relevanceColor(double relevance, const QWidget* context) {
    if (relevance >= 0.8) {
        return QColor(0x4C, 0xAF, 0x50);
    }
    if (relevance >= 0.6) {
        return QColor(0xFF, 0x98, 0x00);
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(context);
    return colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
}

// Shortens an address to its host for display, which drops the port, path and query. Text without
// a scheme parses as a relative path with no host and is returned whole.
QString ResearchSourcesBottomSheet::formatUrl(const QString& address) {
    const QUrl url(address);
    if (url.isValid() && !url.host().isEmpty()) {
        return url.host();
    }
    return address;
}

QString ResearchSourcesBottomSheet::relevanceText(double relevance) {
    // Rounded to a millionth before cutting, so 0.29 (0.28999… in binary) still reads "29%".
    const double percent = std::round(relevance * 100 * 1e6) / 1e6;
    return QStringLiteral("%1%").arg(qint64(std::trunc(percent)));
}

void ResearchSourcesBottomSheet::applyTheme() {
    // Showing the rebuilt parts polishes this widget again, which lands here.
    if (!m_rendering) {
        render();
    }
}

void ResearchSourcesBottomSheet::render() {
    const QScopedValueRollback rendering(m_rendering, true);
    if (m_body) {
        // Hidden at once so the layout skips it, but deleted only when control is back in the
        // event loop, since events for its widgets may still be under way.
        m_body->hide();
        m_body->deleteLater();
    }
    // Set before the build methods run, as the header and the empty state take m_body as their
    // parent.
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);
    column->addWidget(buildHeader());
    if (m_sources.isEmpty()) {
        column->addWidget(buildEmptyState(), 1);
    } else {
        auto* scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("researchSourcesList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The sources take no focus, so the list takes it to scroll by keys.
        AccessibleControl::describe(scroll, QAccessible::Pane);
        scroll->setAccessibleName(sourcesTitle());
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(kSourcesSideMargin, 0, kSourcesSideMargin, 0);
        rows->setSpacing(0);
        const QColor divider = withOpacity(ZunoContextExtension::colorScheme(this).outline, 0.3);
        for (int index = 0; index < m_sources.size(); ++index) {
            // Lines go between the rows only: none above the first and none below the last.
            if (index > 0) {
                auto* line = new QWidget(list);
                line->setFixedHeight(1);
                line->setAutoFillBackground(true);
                QPalette palette = line->palette();
                palette.setColor(QPalette::Window, divider);
                line->setPalette(palette);
                rows->addWidget(line);
            }
            // An entry that is not an object turns into an empty one and still gets its row,
            // titled "Unknown Source" with 0% relevance, so the numbering keeps to the positions
            // in the array.
            rows->addWidget(buildSourceItem(m_sources.at(index).toObject(), index));
        }
        // Takes up the spare height, so a short list stays at the top and its rows are not pulled
        // apart.
        rows->addStretch();
        scroll->setWidget(list);
        // Must follow setWidget, which turns this fill on; otherwise the list would paint over the
        // sheet's surface.
        list->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    }
    layout()->addWidget(m_body);
}

QWidget* ResearchSourcesBottomSheet::buildHeader() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    auto* header = new QWidget(m_body);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kSourcesSideMargin, 4, 8, 4);
    row->setSpacing(10);
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::textSnippet, 24, header);
    icon->setColor(colors.primary);
    row->addWidget(icon);
    QLabel* title = researchLabel(
        sourcesTitle(),
        ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).titleLarge.withWeight(600)),
        colors.onSurface, header);
    title->setObjectName(QStringLiteral("researchSourcesTitle"));
    row->addWidget(title, 1);
    auto* close = new ResearchTapArea(header, m_clock);
    close->setObjectName(QStringLiteral("researchSourcesClose"));
    close->setToolTip(QStringLiteral("Close"));
    // The margins of 8 leave exactly 20 pixels for the cross, and the radius of 18 is half the
    // side, which makes the area a circle.
    close->setFixedSize(36, 36);
    close->setLook(Qt::transparent, Qt::transparent, 18);
    close->setOnTap([this] { Sheets::finish(this, QVariant()); });
    auto* closeRow = new QHBoxLayout(close);
    closeRow->setContentsMargins(8, 8, 8, 8);
    auto* cross = ZunoSVGIcon::passive(ZunoGlyph::close, 20, close);
    cross->setColor(colors.onSurface);
    closeRow->addWidget(cross);
    row->addWidget(close);
    return header;
}

QWidget* ResearchSourcesBottomSheet::buildEmptyState() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    auto* empty = new QWidget(m_body);
    empty->setObjectName(QStringLiteral("researchSourcesEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // This stretch and the one at the end share the free height, which centres the message
    // vertically.
    column->addStretch();
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::textSnippet, 64, empty);
    icon->setColor(withOpacity(colors.onSurfaceVariant, 0.5));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title =
        researchLabel(QStringLiteral("No sources discovered yet"),
                      ZunoContextExtension::font(this, text.titleMedium), colors.onSurfaceVariant, empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* hint =
        researchLabel(QStringLiteral("Sources will appear here as research progresses"),
                      ZunoContextExtension::font(this, text.bodySmall), colors.onSurfaceVariant, empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch();
    return empty;
}

// Builds one row: number, title and host, relevance badge, and the two buttons. A tap on the row
// opens the source and a long press copies it, the same actions the buttons offer.
QWidget* ResearchSourcesBottomSheet::buildSourceItem(const QJsonObject& source, int index) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    const QJsonValue titleValue = source.value(u"title");
    // Only a missing or null title gets the fallback; an empty string is shown as it is.
    const QString title = titleValue.isUndefined() || titleValue.isNull() ? QStringLiteral("Unknown Source")
                                                                          : sourceText(source, u"title");
    const QString address = sourceText(source, u"url");
    // Only a JSON number counts: a relevance sent as the string "0.9" is read as 0.
    const double relevance = source.value(u"relevance").toDouble(0);

    // Has no parent yet; it gets one when render adds it to the list.
    auto* item = new ResearchTapArea(nullptr, m_clock);
    item->setObjectName(QStringLiteral("researchSourceItem"));
    item->setProperty("address", address);
    // The address is captured by value, because the JSON object it was read from does not outlive
    // the build.
    item->setOnTap([this, address] { openSource(address); });
    item->setOnLongPress([this, address] { copyUrl(address); });
    item->setAccessibleName(title);
    item->setAccessibleDescription(formatUrl(address));
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* badge = new ResearchTapArea(item, m_clock);
    // The badge is itself a tap area. Letting mouse events through hands a press on it to the row;
    // the title, address and relevance badge are treated alike.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setFixedSize(kSourceBadgeSize, kSourceBadgeSize);
    badge->setLook(withOpacity(colors.primary, 0.12), Qt::transparent, 8);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    QLabel* number = researchLabel(QString::number(index + 1),
                                   ZunoContextExtension::font(this, text.labelLarge.withWeight(600)),
                                   colors.primary, badge);
    number->setAlignment(Qt::AlignCenter);
    badgeRow->addWidget(number);
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleView = new ClampedTextView(2, item);
    titleView->setObjectName(QStringLiteral("researchSourceTitle"));
    titleView->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleView->setTextFont(ZunoContextExtension::font(this, text.bodyMedium.withWeight(600)));
    titleView->setTextColor(colors.onSurface);
    titleView->setText(title);
    texts->addWidget(titleView);
    auto* urlView = new ClampedTextView(1, item);
    urlView->setObjectName(QStringLiteral("researchSourceUrl"));
    urlView->setAttribute(Qt::WA_TransparentForMouseEvents);
    urlView->setTextFont(ZunoContextExtension::font(this, text.bodySmall));
    urlView->setTextColor(colors.primary);
    urlView->setText(formatUrl(address));
    texts->addWidget(urlView);
    row->addLayout(texts, 1);

    const QColor tone = relevanceColor(relevance, this);
    auto* relevanceBadge = new ResearchTapArea(item, m_clock);
    relevanceBadge->setObjectName(QStringLiteral("researchSourceRelevance"));
    relevanceBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    relevanceBadge->setLook(withOpacity(tone, 0.15), Qt::transparent, 8);
    auto* relevanceRow = new QHBoxLayout(relevanceBadge);
    relevanceRow->setContentsMargins(8, 4, 8, 4);
    QLabel* percent = researchLabel(relevanceText(relevance),
                                    ZunoContextExtension::font(this, text.labelMedium.withWeight(600)), tone,
                                    relevanceBadge);
    percent->setObjectName(QStringLiteral("researchSourceRelevanceText"));
    relevanceRow->addWidget(percent);
    row->addWidget(relevanceBadge, 0, Qt::AlignTop);
    column->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Skips the badge's 32 pixels and the row's spacing of 12, so the buttons start under the
    // title. The 12 has to match the row's spacing above.
    buttons->addSpacing(kSourceBadgeSize + 12);
    auto* open = new ResearchActionButton(
        ZunoGlyph::openInNew, QStringLiteral("Open"), [this, address] { openSource(address); }, item);
    open->setObjectName(QStringLiteral("researchSourceOpen"));
    open->setColors(colors.primary, withOpacity(colors.primary, 0.5));
    buttons->addWidget(open);
    auto* copy = new ResearchActionButton(
        ZunoGlyph::copy, QStringLiteral("Copy"), [this, address] { copyUrl(address); }, item);
    copy->setObjectName(QStringLiteral("researchSourceCopy"));
    copy->setColors(colors.primary, withOpacity(colors.primary, 0.5));
    buttons->addWidget(copy);
    buttons->addStretch();
    column->addLayout(buttons);
    return item;
}

// Hands an address to the launcher if its scheme is http or https; anything else, including an
// address without a scheme, is dropped without a message.
void ResearchSourcesBottomSheet::openSource(const QString& address) {
    if (address.isEmpty()) {
        return;
    }
    // A source address comes from outside: only web pages are handed to the desktop.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return;
    }
    UrlLauncher& launcher = m_launcher ? *m_launcher : UrlLauncher::platformDefault();
    // The wrapper takes the task into its own frame and touches no member of the sheet, so it does
    // not depend on the sheet staying open. The outcome of the launch is not used.
    detach([](QCoro::Task<bool> opening) -> QCoro::Task<> {
        co_await opening;
    }(UrlUtils::launchURL(address, launcher)));
}

// Copies the full address, not the host shown in the row. An empty one leaves the clipboard as it
// was.
void ResearchSourcesBottomSheet::copyUrl(const QString& address) {
    if (address.isEmpty()) {
        return;
    }
    QGuiApplication::clipboard()->setText(address);
    // The copy is made either way; only the confirmation depends on the sheet still being visible.
    if (isVisible()) {
        GlobalMessageService::show(MessageType::success, QStringLiteral("URL copied to clipboard"));
    }
}

// Draws the sheet's own background with only the upper corners rounded; the lower ones stay square
// at the bottom edge.
void ResearchSourcesBottomSheet::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = 16;
    QPainterPath shape;
    const QRectF box(rect());
    shape.moveTo(box.left(), box.bottom());
    shape.lineTo(box.left(), box.top() + radius);
    // The box's corner serves as the control point, so the curve leaves the side vertically and
    // meets the top edge horizontally, 16 pixels in.
    shape.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
    shape.lineTo(box.right() - radius, box.top());
    shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
    shape.lineTo(box.right(), box.bottom());
    shape.closeSubpath();
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    painter.fillPath(shape, colors.surface);
    // On the dark theme the surface is the page's own black: the rim shows where the sheet begins.
    painter.setPen(QPen(colors.outline, 1));
    // Half a pixel down puts the 1-pixel top rim inside the widget, and moves the bottom line just
    // past its lower edge, where it is clipped.
    painter.drawPath(shape.translated(0, 0.5));
}
