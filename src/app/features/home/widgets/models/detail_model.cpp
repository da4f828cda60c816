/*
 * Builds a card about one model: a header with an optional logo, the title and a close button,
 * above a scrolling body of tiles, chips and text lines. The constructor builds header, then body,
 * then applies the theme; sections whose data is absent are left out. Labels are tagged with a
 * role that applyTheme() turns into a font and colour, while the painted parts look theirs up
 * whenever they measure or paint. The label and value lookups find tiles again through the object
 * names given while building, so those names must stay in step.
 */
#include "features/home/widgets/models/detail_model.h"

#include "features/home/widgets/models/modality_style.h"
#include "features/home/widgets/models/model_list_formats.h"

#include "l10n/app_localizations.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/wrap_layout.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kDetailPadding = 20;
constexpr int kDetailTitleLines = 3;
// Chip text is broken at 168 - 20 = 148 pixels, which leaves 10 pixels of padding on either side.
constexpr int kDetailChipWidth = 168;
// Dynamic property that buildBody() and addTitle() set on labels and applyTheme() reads; a label
// without it keeps its default font and colour.
constexpr char kDetailRoleProperty[] = "detailRole";

// `glyph` defers to the shared glyph painter; the other kinds are drawn by hand in
// paintDetailIcon().
enum class DetailIcon { glyph, shieldFilled, shieldOutlined, rule };

struct DetailIconSpec {
    // With these defaults `{DetailIcon::rule}` is enough for a hand-drawn kind, whose `glyph`
    // value is then ignored.
    DetailIcon kind = DetailIcon::glyph;
    ZunoGlyph glyph = ZunoGlyph::info;
};

// Scales the hand-drawn shapes by the width of `box` alone, so `box` should be square. The
// painter's state is saved and restored around them, because the caller goes on painting with the
// same painter.
void paintDetailIcon(QPainter& painter, const DetailIconSpec& icon, const QRectF& box, const QColor& color) {
    if (icon.kind == DetailIcon::glyph) {
        ZunoGlyphs::paint(painter, icon.glyph, box, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = box.width();
    const QPointF o = box.topLeft();
    if (icon.kind == DetailIcon::rule) {
        painter.setPen(QPen(color, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(o + QPointF(s * 0.1, s * 0.62), o + QPointF(s * 0.9, s * 0.62));
        // The ticks stand at 0.14, 0.32, 0.5, 0.68 and 0.86 of the width. Even ones start at 0.3
        // of the height and odd ones at 0.42, so long and short alternate above the base line at
        // 0.62.
        for (int tick = 0; tick < 5; ++tick) {
            const double x = s * (0.14 + tick * 0.18);
            painter.drawLine(o + QPointF(x, s * (tick % 2 == 0 ? 0.3 : 0.42)), o + QPointF(x, s * 0.62));
        }
        painter.restore();
        return;
    }
    // The outline runs from the top point to the right shoulder, curves down to the bottom point
    // and back up to the left shoulder, mirrored around x = 0.5. In an 18 pixel box the top lies
    // at y = 1.44 and the bottom at y = 16.56.
    QPainterPath shield;
    shield.moveTo(o + QPointF(s * 0.5, s * 0.08));
    shield.lineTo(o + QPointF(s * 0.86, s * 0.22));
    shield.cubicTo(o + QPointF(s * 0.86, s * 0.6), o + QPointF(s * 0.7, s * 0.8),
                   o + QPointF(s * 0.5, s * 0.92));
    shield.cubicTo(o + QPointF(s * 0.3, s * 0.8), o + QPointF(s * 0.14, s * 0.6),
                   o + QPointF(s * 0.14, s * 0.22));
    shield.closeSubpath();
    if (icon.kind == DetailIcon::shieldFilled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    } else {
        // The stroke is centred on the path, so half of its 0.09 width falls outside it; the
        // margins left in the path keep the outline within the box.
        painter.setPen(QPen(color, s * 0.09));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(shield);
    painter.restore();
}

// `text` in at most `lines` lines of `width`, the last one cut with an ellipsis when more would follow.
QString detailElidedLines(const QString& text, const QFont& font, int width, int lines) {
    QTextLayout layout(text, font);
    const QFontMetrics metrics(font);
    QStringList shown;
    layout.beginLayout();
    for (int line = 0; line < lines; ++line) {
        QTextLine textLine = layout.createLine();
        // No line is left once the text is used up, so a short text returns fewer than `lines`
        // lines.
        if (!textLine.isValid()) {
            break;
        }
        // The width has to be set before the length is read, since it decides how many characters
        // the line takes.
        textLine.setLineWidth(width);
        // For a text of 100 characters, a line starting at 80 and holding 15 ends at 95, so more
        // would follow.
        const bool more = textLine.textStart() + textLine.textLength() < text.size();
        if (line == lines - 1 && more) {
            // The last line is elided from everything still unshown, not just from its own
            // characters, so the ellipsis appears only where text is really dropped. simplified()
            // first turns line breaks into spaces, as the result must stay one line.
            shown.append(
                metrics.elidedText(text.mid(textLine.textStart()).simplified(), Qt::ElideRight, width));
        } else {
            shown.append(text.mid(textLine.textStart(), textLine.textLength()).trimmed());
        }
    }
    layout.endLayout();
    return shown.join(u'\n');
}

// A painted part of the card whose size follows its fonts, which the theme sets once it is shown.
class DetailPaintedPart : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A new font changes what sizeHint() returns, but the layout keeps its old answer until
    // updateGeometry() tells it to ask again. The event is still passed on, so the normal handling
    // of polish and font changes is kept.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange) {
            updateGeometry();
        }
        return QWidget::event(event);
    }
};

// A painted part that shows one text, which is also its accessible name.
class DetailTextPart : public DetailPaintedPart {
public:
    DetailTextPart(QString text, QWidget* parent) : DetailPaintedPart(parent), m_text(std::move(text)) {
        // Reads the member, because the parameter has already been moved from; the same holds for
        // the other constructors here.
        setAccessibleName(m_text);
    }

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A small bordered box: a glyph and, beside it, a muted label above a semi-bold value.
class DetailMetricTile : public DetailPaintedPart {
public:
    DetailMetricTile(QString label, QString value, DetailIconSpec icon, QWidget* parent)
        : DetailPaintedPart(parent), m_label(std::move(label)), m_value(std::move(value)), m_icon(icon) {
        // The tile is painted rather than made of labels, so assistive tools get both texts
        // through this one name, in the form "label: value".
        setAccessibleName(m_label + QStringLiteral(": ") + m_value);
    }

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }

    // The width is 10 padding, 18 icon, 8 gap, the wider of the two texts and 12 at the right. A
    // widest text of 60 pixels gives 108. paintEvent() repeats these offsets, so change both
    // together.
    QSize sizeHint() const override {
        const QFontMetrics label(labelFont());
        const QFontMetrics value(valueFont());
        const int textWidth = qMax(label.horizontalAdvance(m_label), value.horizontalAdvance(m_value));
        return {10 + 18 + 8 + textWidth + 12, 8 + label.height() + value.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(withOpacity(scheme.surfaceVariant, 0.35));
        // Moving each edge in by half a pixel centres the 1 pixel border on whole pixels and keeps
        // it inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintDetailIcon(painter, m_icon, QRectF(10, (height() - 18) / 2.0, 18, 18), scheme.primary);
        const QFontMetrics label(labelFont());
        const int left = 10 + 18 + 8;
        painter.setFont(labelFont());
        painter.setPen(scheme.onSurfaceVariant);
        // Painting reserves only 8 pixels at the right while sizeHint() counts 12. At the hinted
        // width the text thus has 4 pixels to spare against clipping.
        painter.drawText(QRect(left, 8, width() - left - 8, label.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_label);
        painter.setFont(valueFont());
        painter.setPen(scheme.onSurface);
        painter.drawText(
            QRect(left, 8 + label.height(), width() - left - 8, QFontMetrics(valueFont()).height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_value);
    }

private:
    // Looked up on each call instead of being stored, so measuring and painting use the same
    // current theme font.
    QFont labelFont() const {
        return ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelSmall);
    }
    QFont valueFont() const {
        return ZunoContextExtension::font(this,
                                          ZunoContextExtension::textTheme(this).bodyMedium.withWeight(600));
    }

    QString m_label;
    QString m_value;
    DetailIconSpec m_icon;
};

// A rounded chip with a label above a two-line description, tinted by `tint`, its tooltip the description.
class DetailModalityChip : public DetailPaintedPart {
public:
    /// Fill and text colour for the chip's theme.
    using Tint = std::function<std::pair<QColor, QColor>(const QWidget*)>;

    DetailModalityChip(QString label, QString description, Tint tint, QWidget* parent)
        : DetailPaintedPart(parent),
          m_label(std::move(label)),
          m_description(std::move(description)),
          m_tint(std::move(tint)) {
        // The painted description may be cut after two lines; the tooltip and the accessible
        // description carry it whole.
        setToolTip(plainToolTip(m_description));
        setAccessibleName(m_label);
        setAccessibleDescription(m_description);
        setFixedWidth(kDetailChipWidth);
    }

    const QString& label() const { return m_label; }

    // The height depends on the description: one or two lines of it, plus the label, a gap of 2
    // and padding of 8 above and below. An empty description still takes one line.
    QSize sizeHint() const override {
        return {kDetailChipWidth, 8 + QFontMetrics(labelFont()).height() + 2 + descriptionHeight() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto [fill, ink] = m_tint(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(ink, 0.25), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const int labelHeight = QFontMetrics(labelFont()).height();
        painter.setPen(ink);
        painter.setFont(labelFont());
        painter.drawText(QRect(10, 8, width() - 20, labelHeight), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        painter.setFont(descriptionFont());
        // The text already holds its line breaks from shownDescription(), so no word wrap flag is
        // set; wrapping again here could disagree with the measured height.
        painter.drawText(QRect(10, 8 + labelHeight + 2, width() - 20, descriptionHeight()),
                         Qt::AlignLeft | Qt::AlignTop, shownDescription());
    }

private:
    QFont labelFont() const {
        return ZunoContextExtension::font(
            this, ZunoContextExtension::textTheme(this).labelSmall.withSize(11).withWeight(600));
    }
    QFont descriptionFont() const {
        return ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelSmall.withSize(9));
    }
    // Uses the constant instead of width(), so the breaks are right even before the layout has
    // sized the chip. The fixed width keeps both equal.
    QString shownDescription() const {
        return detailElidedLines(m_description, descriptionFont(), kDetailChipWidth - 20, 2);
    }
    int descriptionHeight() const {
        // Lines are joined by newlines, so one newline means two lines.
        return static_cast<int>(shownDescription().count(u'\n') + 1) *
               QFontMetrics(descriptionFont()).lineSpacing();
    }

    QString m_label;
    QString m_description;
    Tint m_tint;
};

// A plain rounded chip of one parameter name.
class DetailPlainChip : public DetailTextPart {
public:
    using DetailTextPart::DetailTextPart;

    QSize sizeHint() const override {
        const QFontMetrics metrics(chipFont());
        // Adds 8 pixels at each side and 4 above and below; the text is then painted centred, so
        // paintEvent() needs no offsets of its own.
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(scheme.surfaceVariant);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setFont(chipFont());
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont chipFont() const {
        return ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelSmall);
    }
};

// One line of the limits section: a rule glyph and "key: value".
class DetailLimitLine : public DetailTextPart {
public:
    using DetailTextPart::DetailTextPart;

    QSize sizeHint() const override {
        const QFontMetrics metrics(lineFont());
        // The 16 pixel icon and the gap of 8 make the 24 pixel indent used when painting. The icon
        // also sets the least height: a font 14 pixels high still gives 16 + 2 = 18.
        return {16 + 8 + metrics.horizontalAdvance(text()), qMax(16, metrics.height()) + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        paintDetailIcon(painter, {DetailIcon::rule}, QRectF(0, (height() - 16) / 2.0, 16, 16),
                        scheme.onSurfaceVariant);
        painter.setFont(lineFont());
        painter.setPen(scheme.onSurface);
        painter.drawText(rect().adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QFont lineFont() const {
        return ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodySmall);
    }
};

// Returns the box and hands its layout back through `layout`. Callers need both: the box as parent
// of the chips or tiles, the layout to add them to. `spacing` applies in both directions.
QWidget* detailWrap(int spacing, QWidget* parent, WrapLayout** layout) {
    auto* box = new QWidget(parent);
    *layout = new WrapLayout(spacing, spacing, box);
    return box;
}

// Gives a single line for each JSON kind: strings without quotes, arrays and objects as compact
// JSON, and "null" for a null or undefined value.
QString detailJsonText(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        // With 15 significant digits a limit such as 1000000 stays "1000000"; the default of 6
        // would give "1e+06".
        return QString::number(value.toDouble(), 'g', 15);
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (value.isNull() || value.isUndefined()) {
        return QStringLiteral("null");
    }
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Returns fill and text colour as DetailModalityChip::Tint expects. The fill is a container colour
// at 0.1 opacity, the text the matching "on" colour at full strength.
std::pair<QColor, QColor> rawChipColors(ModelListFormats::RawModalityChip::Tint tint,
                                        const QWidget* context) {
    using Tint = ModelListFormats::RawModalityChip::Tint;
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
    switch (tint) {
        case Tint::primary:
            return {withOpacity(scheme.primaryContainer, 0.1), scheme.onPrimaryContainer};
        case Tint::secondary:
            return {withOpacity(scheme.secondaryContainer, 0.1), scheme.onSecondaryContainer};
        case Tint::tertiary:
            return {withOpacity(scheme.tertiaryContainer, 0.1), scheme.onTertiaryContainer};
        case Tint::error:
            return {withOpacity(scheme.errorContainer, 0.1), scheme.onErrorContainer};
        case Tint::neutral:
            // Leaves the switch for the shared return below, which also covers a value outside the
            // listed ones.
            break;
    }
    return {withOpacity(scheme.surfaceVariant, 0.1), scheme.onSurfaceVariant};
}

}  // namespace

DetailModel::DetailModel(OpenRouterModelModel model, std::function<void()> onClose, LogoBuilder logoBuilder,
                         QWidget* parent)
    : ZunoWidget(parent), m_model(std::move(model)), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("detailModel"));
    auto* column = new QVBoxLayout(this);
    // The right margin is 6 smaller and the body column adds those 6 back, so body content still
    // ends 20 pixels from the edge, with the scroll bar able to sit nearer to it.
    column->setContentsMargins(kDetailPadding, kDetailPadding, kDetailPadding - 6, kDetailPadding);
    column->setSpacing(12);
    // Has to come before the scroll area is set up, because it fills in m_fullTitle, which names
    // the body below.
    buildHeader(column, logoBuilder);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("detailModelBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so its rows wrap instead of running sideways,
    // which is why no horizontal bar is wanted.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and body column stay unfilled so that the surface painted in paintEvent() shows
    // through.
    m_scroll->viewport()->setAutoFillBackground(false);
    // The details are texts that take no focus, so the body takes it to scroll by keys.
    AccessibleControl::describe(m_scroll, QAccessible::Pane);
    m_scroll->setAccessibleName(m_fullTitle);
    // Created without a parent, since setWidget() below takes ownership. It must exist before
    // buildBody(), which makes it the parent of the sections.
    m_bodyColumn = new QWidget;
    m_bodyColumn->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(m_bodyColumn);
    body->setContentsMargins(0, 0, 6, 0);
    body->setSpacing(0);
    buildBody(body);
    // Takes up spare height, so a short body stays at the top instead of spreading its sections.
    body->addStretch();
    m_scroll->setWidget(m_bodyColumn);
    column->addWidget(m_scroll, 1);
    // Comes last because it styles the labels and icons created above; those added later would
    // stay unstyled until the next call.
    applyTheme();
}

// The part of the id before its first slash: "acme/model-1" gives "acme", and an id without a
// slash is returned whole. No id gives nullopt, whereas "/model-1" gives an empty string.
std::optional<QString> DetailModel::provider() const {
    if (!m_model.id) {
        return std::nullopt;
    }
    const qsizetype slash = m_model.id->indexOf(u'/');
    return slash < 0 ? *m_model.id : m_model.id->left(slash);
}

void DetailModel::buildHeader(QVBoxLayout* column, const LogoBuilder& logoBuilder) {
    m_header = new QWidget(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // value_or() folds a missing provider into an empty one, so neither gets a logo. The builder
    // itself may also be empty, and calling it then would throw.
    if (!provider().value_or(QString()).isEmpty() && logoBuilder) {
        row->addWidget(logoBuilder(m_model, m_header), 0, Qt::AlignVCenter);
    }
    m_fullTitle = m_model.name ? *m_model.name : m_model.id ? *m_model.id : QStringLiteral("Unknown Model");
    m_title = new QLabel(m_fullTitle, m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("detailModelTitle"));
    // Ignoring the width hint keeps a long title from forcing the card wider; the stretch of 1
    // below gives the label whatever room the logo and close button leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The visible text is later cut by elideTitle(), so the full title is kept here for assistive
    // tools.
    m_title->setAccessibleName(m_fullTitle);
    row->addWidget(m_title, 1);
    ZunoSVGIcon::Options close;
    close.size = 22;
    close.glyph = ZunoGlyph::close;
    // Capturing `this` holds because the button is a descendant of the card and is destroyed with
    // it. The callback is optional, hence the check at tap time.
    close.onTap = [this] {
        if (m_onClose) {
            m_onClose();
        }
    };
    close.cursor = Qt::PointingHandCursor;
    auto* closeButton = new ZunoSVGIcon(close, m_header);
    closeButton->setObjectName(QStringLiteral("detailModelClose"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(closeButton, 0, Qt::AlignTop);
    column->addWidget(m_header);
}

// Adds the label in its plain look and only tags it, leaving font and colour to applyTheme(). It
// is returned so that the caller can give it an object name.
QLabel* DetailModel::addTitle(QVBoxLayout* body, const QString& text) {
    auto* title = new QLabel(text, m_bodyColumn);
    title->setTextFormat(Qt::PlainText);
    title->setProperty(kDetailRoleProperty, QStringLiteral("title"));
    body->addWidget(title);
    body->addSpacing(8);
    return title;
}

// Appends the sections from top to bottom, so the order of the code is the order on the card. The
// larger gaps between sections are added even when the section before them is left out.
void DetailModel::buildBody(QVBoxLayout* body) {
    const AppLocalizations& texts = AppLocalizations::of(parentWidget());
    if (m_model.description && !m_model.description->isEmpty()) {
        auto* description = new QLabel(*m_model.description, m_bodyColumn);
        description->setObjectName(QStringLiteral("detailModelDescription"));
        description->setProperty(kDetailRoleProperty, QStringLiteral("description"));
        description->setWordWrap(true);
        description->setTextFormat(Qt::PlainText);
        body->addWidget(description);
        body->addSpacing(8);
    }

    WrapLayout* metrics = nullptr;
    QWidget* metricBox = detailWrap(6, m_bodyColumn, &metrics);
    metricBox->setObjectName(QStringLiteral("detailModelMetrics"));
    // Tiles are children of `metricBox` in the order of these calls, and detailTilesOf() reports
    // them in that order.
    const auto addMetric = [&](const QString& label, const QString& value, DetailIconSpec icon) {
        metrics->addWidget(new DetailMetricTile(label, value, icon, metricBox));
    };
    if (const std::optional<QString> providerText = provider()) {
        addMetric(texts.detailProvider(), *providerText, {DetailIcon::glyph, ZunoGlyph::home});
    }
    // The top provider's limit wins over the model's own: 128000 there and 200000 on the model
    // shows 128000. The model's value is used if the provider or its limit is absent, and with
    // neither there is no tile.
    const std::optional<qint64> contextSize = m_model.topProvider && m_model.topProvider->contextLength
                                                  ? m_model.topProvider->contextLength
                                                  : m_model.contextLength;
    if (contextSize) {
        addMetric(texts.detailContext(), ModelListFormats::cardTokens(*contextSize),
                  {DetailIcon::glyph, ZunoGlyph::textFields});
    }
    if (m_model.topProvider && m_model.topProvider->maxCompletionTokens) {
        addMetric(texts.detailMaxCompletion(),
                  ModelListFormats::cardTokens(*m_model.topProvider->maxCompletionTokens),
                  {DetailIcon::glyph, ZunoGlyph::arrowUp});
    }
    // Tests whether the flag is present, not whether it is true: false still gets a tile, with the
    // "off" text and the outlined shield.
    if (m_model.topProvider && m_model.topProvider->isModerated) {
        const bool moderated = *m_model.topProvider->isModerated;
        addMetric(texts.detailModeration(), moderated ? texts.detailOn() : texts.detailOff(),
                  {moderated ? DetailIcon::shieldFilled : DetailIcon::shieldOutlined});
    }
    if (m_model.architecture && !m_model.architecture->tokenizer.value_or(QString()).isEmpty()) {
        addMetric(texts.detailTokenizer(), *m_model.architecture->tokenizer,
                  {DetailIcon::glyph, ZunoGlyph::code});
    }
    if (m_model.created) {
        const QDate created = ModelListFormats::createdDate(*m_model.created);
        // A timestamp that yields no valid date is dropped rather than shown as an empty value.
        if (created.isValid()) {
            addMetric(texts.detailCreated(), ModelListFormats::createdText(created),
                      {DetailIcon::glyph, ZunoGlyph::info});
        }
    }
    // Missing and empty text are treated alike, here and for the tokenizer and the slug, so no
    // tile appears without a value.
    if (!m_model.huggingFaceId.value_or(QString()).isEmpty()) {
        addMetric(QStringLiteral("HF"), *m_model.huggingFaceId, {DetailIcon::glyph, ZunoGlyph::link});
    }
    if (!m_model.canonicalSlug.value_or(QString()).isEmpty()) {
        addMetric(texts.detailSlug(), *m_model.canonicalSlug, {DetailIcon::glyph, ZunoGlyph::link});
    }
    body->addWidget(metricBox);
    body->addSpacing(24);

    if (m_model.pricing) {
        // The title and box depend on the pricing record alone; each tile below also needs its own
        // price.
        addTitle(body, texts.detailPricingTitle())->setObjectName(QStringLiteral("detailPricingTitle"));
        WrapLayout* prices = nullptr;
        QWidget* priceBox = detailWrap(6, m_bodyColumn, &prices);
        priceBox->setObjectName(QStringLiteral("detailModelPrices"));
        const OpenRouterModelPricingModel& pricing = *m_model.pricing;
        const auto addPrice = [&](const std::optional<QString>& price, const QString& label, const char* unit,
                                  ZunoGlyph glyph) {
            if (price) {
                prices->addWidget(
                    new DetailMetricTile(label, ModelListFormats::cardPrice(price, QString::fromLatin1(unit)),
                                         {DetailIcon::glyph, glyph}, priceBox));
            }
        };
        addPrice(pricing.prompt, texts.detailPriceInput(), "tokens", ZunoGlyph::arrowUp);
        addPrice(pricing.completion, texts.detailPriceOutput(), "tokens", ZunoGlyph::arrowDown);
        addPrice(pricing.image, texts.detailPriceImage(), "pixels", ZunoGlyph::image);
        addPrice(pricing.request, texts.detailPriceRequest(), "req", ZunoGlyph::attachment);
        body->addWidget(priceBox);
    }
    body->addSpacing(24);

    const QStringList rawInputs =
        m_model.architecture ? m_model.architecture->inputModalities.value_or(QStringList()) : QStringList();
    const QStringList rawOutputs =
        m_model.architecture ? m_model.architecture->outputModalities.value_or(QStringList()) : QStringList();
    const QList<OutputModality> outputs = m_model.supportedOutputModalities();
    if (!rawInputs.isEmpty() || !rawOutputs.isEmpty() || !m_model.supportedModalities().isEmpty()) {
        addTitle(body, texts.detailModalitiesTitle())->setObjectName(QStringLiteral("detailModalitiesTitle"));
        // Adds a row of arrow icon and label to the body. `name` becomes the object name of the
        // row, and the role on the label lets applyTheme() style it.
        const auto addSubheading = [&](const QString& name) {
            auto* heading = new QWidget(m_bodyColumn);
            heading->setObjectName(name);
            auto* row = new QHBoxLayout(heading);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            ZunoSVGIcon::Options glyph;
            glyph.size = 16;
            glyph.glyph = ZunoGlyph::arrowDown;
            row->addWidget(new ZunoSVGIcon(glyph, heading));
            auto* text = new QLabel(texts.detailOutputCapabilities(), heading);
            text->setTextFormat(Qt::PlainText);
            text->setProperty(kDetailRoleProperty, QStringLiteral("subheading"));
            row->addWidget(text);
            row->addStretch();
            body->addWidget(heading);
            body->addSpacing(8);
        };
        if (!outputs.isEmpty()) {
            addSubheading(QStringLiteral("detailOutputKinds"));
            WrapLayout* chips = nullptr;
            QWidget* chipBox = detailWrap(6, m_bodyColumn, &chips);
            chipBox->setObjectName(QStringLiteral("detailOutputKindChips"));
            // `kind` is captured by value below, because the chip calls the lambda at paint time,
            // long after this loop has ended.
            for (OutputModality kind : outputs) {
                chips->addWidget(new DetailModalityChip(
                    label(kind), description(kind),
                    [kind](const QWidget* context) {
                        const QColor color = modalityColor(kind, context);
                        // One modality colour gives both parts: at 0.1 opacity it is the fill, and
                        // at 0.9 it is passed through modalityInk() for the text.
                        return std::pair{withOpacity(color, 0.1),
                                         modalityInk(withOpacity(color, 0.9), context)};
                    },
                    chipBox));
            }
            body->addWidget(chipBox);
            body->addSpacing(12);
        }
        if (!rawOutputs.isEmpty()) {
            addSubheading(QStringLiteral("detailRawOutputs"));
            WrapLayout* chips = nullptr;
            QWidget* chipBox = detailWrap(8, m_bodyColumn, &chips);
            chipBox->setObjectName(QStringLiteral("detailRawOutputChips"));
            for (const QString& raw : rawOutputs) {
                const ModelListFormats::RawModalityChip chip = ModelListFormats::rawModalityChip(raw);
                // Copied out so that the lambda keeps just the tint and not the whole chip with
                // its texts.
                const auto tint = chip.tint;
                chips->addWidget(new DetailModalityChip(
                    chip.label, chip.description,
                    [tint](const QWidget* context) { return rawChipColors(tint, context); }, chipBox));
            }
            body->addWidget(chipBox);
        }
    }
    body->addSpacing(8);

    const QStringList parameters = m_model.supportedParameters.value_or(QStringList());
    if (!parameters.isEmpty()) {
        addTitle(body, texts.detailParametersTitle())->setObjectName(QStringLiteral("detailParametersTitle"));
        WrapLayout* chips = nullptr;
        QWidget* chipBox = detailWrap(3, m_bodyColumn, &chips);
        chipBox->setObjectName(QStringLiteral("detailParameterChips"));
        for (const QString& parameter : parameters) {
            chips->addWidget(new DetailPlainChip(parameter, chipBox));
        }
        body->addWidget(chipBox);
    }
    body->addSpacing(24);

    if (m_model.perRequestLimits && !m_model.perRequestLimits->isEmpty()) {
        addTitle(body, texts.detailLimitsTitle())->setObjectName(QStringLiteral("detailLimitsTitle"));
        // QJsonObject keeps its keys sorted; the gateway's order is not kept by the record.
        for (auto entry = m_model.perRequestLimits->begin(); entry != m_model.perRequestLimits->end();
             ++entry) {
            // A key "prompt_tokens" with the number 1000 becomes "prompt_tokens: 1000".
            auto* line = new DetailLimitLine(
                entry.key() + QStringLiteral(": ") + detailJsonText(entry.value()), m_bodyColumn);
            line->setObjectName(QStringLiteral("detailLimit"));
            body->addWidget(line);
        }
    }
}

namespace {

// The metric and price tiles of `card` in the order shown.
QList<const DetailMetricTile*> detailTilesOf(const DetailModel& card) {
    QList<const DetailMetricTile*> tiles;
    for (const QString& name : {QStringLiteral("detailModelMetrics"), QStringLiteral("detailModelPrices")}) {
        // The price box exists only if the model has pricing, so a missing box is skipped.
        if (const QWidget* box = card.findChild<QWidget*>(name)) {
            for (QObject* child : box->children()) {
                // The box's children include its layout, which the cast filters out.
                // DetailMetricTile declares no Q_OBJECT, so qobject_cast cannot be used for it.
                if (const auto* tile = dynamic_cast<const DetailMetricTile*>(child)) {
                    tiles.append(tile);
                }
            }
        }
    }
    return tiles;
}

}  // namespace

QStringList DetailModel::metricLabels() const {
    QStringList labels;
    for (const DetailMetricTile* tile : detailTilesOf(*this)) {
        labels.append(tile->label());
    }
    return labels;
}

// Returns the first match, and metric tiles come before price tiles, so a label used in both gives
// the metric. An unknown label gives a null string.
QString DetailModel::metricValue(const QString& label) const {
    for (const DetailMetricTile* tile : detailTilesOf(*this)) {
        if (tile->label() == label) {
            return tile->value();
        }
    }
    return {};
}

// Adds up the column by hand, taking the body at its full height instead of the scroll area's own
// hint. At width 360 the inner width is 360 - 20 - 14 = 326; a header of 30 and a body of 400 then
// give 20 + 30 + 12 + 400 + 20 = 482.
int DetailModel::heightForWidth(int width) const {
    const QMargins margins = layout()->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int bodyHeight = m_bodyColumn->layout()->hasHeightForWidth()
                               ? m_bodyColumn->layout()->heightForWidth(inner)
                               : m_bodyColumn->sizeHint().height();
    return margins.top() + m_header->sizeHint().height() + layout()->spacing() + bodyHeight +
           margins.bottom();
}

QSize DetailModel::sizeHint() const {
    // Uses the current width but at least 320, so a card not yet laid out does not report the
    // height of a very narrow column.
    const int width = qMax(320, this->width());
    return {width, heightForWidth(width)};
}

void DetailModel::applyTheme() {
    // Both are needed below, so a call before the constructor has created them does nothing.
    if (m_title == nullptr || m_bodyColumn == nullptr) {
        return;
    }
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    const auto style = [](QLabel* label, const QFont& font, const QColor& color) {
        label->setFont(font);
        // Changes a copy of the label's palette, so only the text colour differs and the other
        // roles are kept.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    style(m_title, ZunoContextExtension::font(this, text.bodyLarge.withSize(20).withWeight(700)),
          scheme.onSurface);
    // Must follow the new title font, because elideTitle() measures with the font set on the
    // label.
    elideTitle();
    for (QLabel* label : m_bodyColumn->findChildren<QLabel*>()) {
        const QString role = label->property(kDetailRoleProperty).toString();
        if (role == u"title") {
            style(label, ZunoContextExtension::font(this, text.titleMedium.withWeight(700)),
                  scheme.onSurface);
        } else if (role == u"subheading") {
            style(label, ZunoContextExtension::font(this, text.labelLarge.withWeight(600)),
                  scheme.onSurfaceVariant);
        } else if (role == u"description") {
            style(label, ZunoContextExtension::font(this, text.bodyMedium), scheme.onSurfaceVariant);
        }
    }
    // Searches the whole card, so icons in header and body are both coloured; only the close
    // button, known by its object name, gets the text colour instead of the primary one.
    for (ZunoSVGIcon* icon : findChildren<ZunoSVGIcon*>()) {
        icon->setColor(icon->objectName() == u"detailModelClose" ? scheme.onSurface : scheme.primary);
    }
    // Repaints the card's own background and border, whose colours are read in paintEvent().
    update();
}

void DetailModel::elideTitle() {
    // Until the title has a width, it is estimated from the card: 360 wide leaves 360 - 40 - 40 =
    // 280, the last 40 being set aside for the rest of the header.
    const int room = m_title->width() > 0 ? m_title->width() : width() - 2 * kDetailPadding - 40;
    // Starts from m_fullTitle, never from the text shown, so words cut at a narrow width return
    // when the card grows. The floor of 80 keeps a tiny or negative room from breaking the line
    // layout.
    m_title->setText(detailElidedLines(m_fullTitle, m_title->font(), qMax(80, room), kDetailTitleLines));
}

void DetailModel::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The line breaks depend on the width, so the title is cut anew after each resize.
    elideTitle();
}

// Draws only the rounded surface and its faint border; header and body are child widgets painted
// on top.
void DetailModel::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(scheme.primary, 0.25), 1));
    painter.setBrush(scheme.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
