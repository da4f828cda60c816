/*
 * Measures and paints the rows of the model list. Both sizeHint() and paint() go through
 * layoutRow(), which computes fonts, wrapped text and vertical positions for a given width, so the
 * reserved height and the drawing agree as long as both use the same width. Nothing is cached
 * between calls: a repaint picks up current data, but a new height needs a new layout of the view.
 * Painting adds the swipe offset, the hover colour and the logo on top of that layout.
 */
#include "features/home/widgets/models/model_row_delegate.h"

#include "features/home/widgets/models/combined_modality_icons.h"
#include "features/home/widgets/models/model_list_formats.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/model_row_swipe.h"
#include "features/home/widgets/models/remote_logo_cache.h"

#include "data/services/logo/logo_fuzzy_matcher_service.h"

#include "shared/widgets/provider_logo_mark.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int kModelRowPadding = 12;
constexpr int kModelRowLogoSize = 24;
constexpr int kModelRowGap = 8;
constexpr int kModelRowFavoriteSize = 14;
// Longer descriptions are cut with an ellipsis on the last of these lines.
constexpr int kModelRowDescriptionLines = 5;
constexpr int kModelRowRadius = 12;

constexpr int kModelRowLogoRadius = 4;
constexpr int kModelRowLogoFallbackGlyph = 16;

// A still arc, since nothing here advances it. QPainter counts in sixteenths of a degree: it
// starts at twelve o'clock and runs 270 degrees clockwise, leaving the upper left quarter open.
// The painter's pen and brush stay changed, so callers save and restore around it.
void paintModelRowSpinner(QPainter& painter, const QRectF& box, const QColor& color) {
    const QRectF ring = QRectF(0, 0, 14, 14).translated(box.center() - QPointF(7, 7));
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, 90 * 16, -270 * 16);
}

}  // namespace

// What one row needs for measuring and drawing at one width. The vertical positions count from the
// row's top edge, so paint() has to add the top of the actual box.
struct ModelRowDelegate::RowLayout {
    QFont nameFont;
    QFont descriptionFont;
    QFont smallFont;
    QString provider;
    QString name;
    QString context;
    // Already wrapped, trimmed and elided, so each entry is drawn as one line.
    QStringList descriptionLines;
    QStringList priceLines;
    QList<CombinedModalityIcons::Badge> badges;
    int headerHeight = 0;
    int descriptionTop = 0;
    // The shared top of the price lines on the left and the badges on the right.
    int bottomTop = 0;
    int height = 0;
};

ModelRowDelegate::ModelRowDelegate(const ModelListModel* rows, ModelListView* view)
    : QStyledItemDelegate(view), m_rows(rows), m_context(view) {}

// Runs down the row with `y`, adding each part's height. With a header of 24, three description
// lines of 16 and two price lines of 15 taller than the badges: 12 + 24 = 36, text from 42 to 90,
// bottom part at 98, total height 98 + 30 + 12 = 140. A row with only a header is 48 high. `row`
// must be a valid row of the model.
ModelRowDelegate::RowLayout ModelRowDelegate::layoutRow(int row, int width) const {
    const OpenRouterModelModel& model = m_rows->modelAt(row);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(m_context);
    RowLayout layout;
    layout.nameFont = ZunoContextExtension::font(m_context, text.titleSmall.withWeight(600));
    layout.descriptionFont = ZunoContextExtension::font(m_context, text.bodySmall);
    layout.smallFont = ZunoContextExtension::font(m_context, text.labelSmall);
    layout.provider = ModelListModel::providerOf(model);
    layout.name = ModelListModel::shownName(model, m_rows->texts().unknownModel);
    if (model.contextLength) {
        layout.context = ModelListFormats::contextLength(*model.contextLength, m_rows->texts().tokens);
    }
    const int inner = width - 2 * kModelRowPadding;
    layout.headerHeight = qMax(kModelRowLogoSize, QFontMetrics(layout.nameFont).height());
    int y = kModelRowPadding + layout.headerHeight;

    if (model.description && !model.description->isEmpty()) {
        y += 6;
        layout.descriptionTop = y;
        const QFontMetrics metrics(layout.descriptionFont);
        QTextLayout textLayout(*model.description, layout.descriptionFont);
        textLayout.beginLayout();
        for (int line = 0; line < kModelRowDescriptionLines; ++line) {
            QTextLine textLine = textLayout.createLine();
            if (!textLine.isValid()) {
                break;
            }
            // The line is broken only once it has a width, so its start and length must be read
            // after this.
            textLine.setLineWidth(inner);
            QString shown = model.description->mid(textLine.textStart(), textLine.textLength()).trimmed();
            if (line == kModelRowDescriptionLines - 1 &&
                textLine.textStart() + textLine.textLength() < model.description->size()) {
                // The last line is elided from the whole remaining text, not from the part that
                // fits. If the fifth line covers characters 200 to 250 of 400, eliding just those
                // would find enough room and add no ellipsis, hiding that more text follows.
                shown = metrics.elidedText(model.description->mid(textLine.textStart()).simplified(),
                                           Qt::ElideRight, inner);
            }
            layout.descriptionLines.append(shown);
        }
        textLayout.endLayout();
        y += layout.descriptionLines.size() * metrics.lineSpacing();
    }

    layout.priceLines = m_rows->priceLines(model);
    // Badges get half the inner width, as the price lines are drawn in the other half.
    layout.badges = CombinedModalityIcons::layoutBadges(m_rows->badgeInputs(model),
                                                        model.supportedOutputModalities(), inner / 2);
    const int priceHeight =
        static_cast<int>(layout.priceLines.size()) * QFontMetrics(layout.smallFont).lineSpacing();
    const int bottomHeight = qMax(priceHeight, CombinedModalityIcons::heightOf(layout.badges));
    // The gap is added only when something follows it, so rows without prices and badges do not
    // end in extra space.
    if (bottomHeight > 0) {
        y += kModelRowGap;
    }
    layout.bottomTop = y;
    layout.height = y + bottomHeight + kModelRowPadding;
    return layout;
}

// Draws one of five states into `box`. Searching and no logo are complete on their own; the other
// three share a frame, which stays empty while the image loads and otherwise holds the fallback
// glyph or the picture. Without a cache the row is treated as having no remote logo.
void ModelRowDelegate::paintLogo(QPainter& painter, const OpenRouterModelModel& model,
                                 const QString& provider, const QRectF& box) const {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(m_context);
    RemoteLogoCache* cache = m_rows->logoCache();
    const RemoteLogoCache::Entry entry = cache != nullptr
                                             ? cache->entryFor(m_rows->logoKeyOf(model))
                                             : RemoteLogoCache::entryIn(RemoteLogoCache::Phase::noLogo);
    switch (entry.phase) {
        case RemoteLogoCache::Phase::searching:
            paintModelRowSpinner(painter, box, scheme.primary);
            return;
        case RemoteLogoCache::Phase::noLogo:
            // Without a remote logo the row keeps the app's own mark of the provider.
            ProviderLogoMark::paint(painter, LogoFuzzyMatcherService::assetPathFor(provider.toLower()), box,
                                    6);
            return;
        case RemoteLogoCache::Phase::loadingImage:
        case RemoteLogoCache::Phase::loaded:
        case RemoteLogoCache::Phase::imageFailed:
            break;
    }
    // The inset is half the pen width of 1.5, which keeps the stroke inside the box.
    const QRectF frame = box.adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(scheme.surfaceContainerHighest(), 1.5));
    painter.setBrush(scheme.surface);
    painter.drawRoundedRect(frame, kModelRowLogoRadius, kModelRowLogoRadius);
    if (entry.phase == RemoteLogoCache::Phase::imageFailed) {
        const QRectF glyph(box.center().x() - kModelRowLogoFallbackGlyph / 2.0,
                           box.center().y() - kModelRowLogoFallbackGlyph / 2.0, kModelRowLogoFallbackGlyph,
                           kModelRowLogoFallbackGlyph);
        ZunoGlyphs::paint(painter, ZunoGlyph::image, glyph,
                          scheme.surfaceTint.isValid() ? scheme.surfaceTint : scheme.primary);
        return;
    }
    if (entry.phase == RemoteLogoCache::Phase::loaded) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(frame, kModelRowLogoRadius, kModelRowLogoRadius);
        // Intersecting keeps the clip that paint() sets for a swiped row; replacing it would let
        // the logo show outside the row.
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image fills the box and loses what sticks out: 200 by 100 scales to 48 by 24 in a
        // box of 24, so 12 are cut off on either side.
        const QSizeF covered = QSizeF(entry.image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center() - QPointF(covered.width() / 2, covered.height() / 2), covered),
                          entry.image);
        painter.restore();
    }
}

// The width comes from the viewport, less the spacing on both sides: 400 - 2 * 3 = 394. It has to
// match the width paint() receives, or the text would wrap into a different number of lines than
// the height allows for.
QSize ModelRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(option);
    const int width = m_context->viewport()->width() - 2 * m_context->spacing();
    return {width, layoutRow(index.row(), width).height};
}

void ModelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(m_context);
    const RowLayout layout = layoutRow(index.row(), option.rect.width());
    const ModelRowSwipe* swipe = m_context->rowSwipe();
    const int pushedAside = swipe != nullptr ? swipe->offsetOf(index.row()) : 0;
    const QRect box = option.rect.translated(-pushedAside, 0);
    const int inner = box.width() - 2 * kModelRowPadding;
    painter->save();
    // The pane goes first, over the full row rectangle, and the row is then drawn shifted left on
    // top of it. The clip cuts off the part pushed past the rectangle's edge. A positive offset
    // implies that `swipe` is not null.
    if (pushedAside > 0) {
        swipe->paintPane(*painter, option.rect, index.row());
        painter->setClipRect(option.rect);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = scheme.surfaceVariant;
    if (option.state & QStyle::State_MouseOver) {
        // A factor below 100 makes lighter() darken, so hovering brightens the row on a dark theme
        // and slightly dims it on a light one.
        fill = fill.lighter(scheme.isDark ? 130 : 97);
    }
    painter->setPen(QPen(scheme.outlineVariant, 1));
    painter->setBrush(fill);
    // Half a pixel inwards puts the one-pixel border on whole pixels inside the box.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), kModelRowRadius, kModelRowRadius);

    const int left = box.left() + kModelRowPadding;
    const int top = box.top() + kModelRowPadding;
    int nameLeft = left;
    // Without a provider there is no logo at all, and the name moves to the left edge.
    if (!layout.provider.isEmpty()) {
        const QRectF logo(left, top + (layout.headerHeight - kModelRowLogoSize) / 2.0, kModelRowLogoSize,
                          kModelRowLogoSize);
        painter->save();
        paintLogo(*painter, m_rows->modelAt(index.row()), layout.provider, logo);
        painter->restore();
        nameLeft += kModelRowLogoSize + kModelRowGap;
    }
    const QFontMetrics smallMetrics(layout.smallFont);
    const int contextWidth = layout.context.isEmpty() ? 0 : smallMetrics.horizontalAdvance(layout.context);
    const bool favorite = m_rows->isFavorite(index.row());
    const int favoriteRoom = favorite ? kModelRowFavoriteSize + 6 : 0;
    // What is left for the name between logo and context text. With left 12, inner 370, a context
    // of 60, a star and a logo: 12 + 370 - 60 - 8 - 20 - 44 = 250.
    const int nameRoom = left + inner - contextWidth - kModelRowGap - favoriteRoom - nameLeft;
    const QFontMetrics nameMetrics(layout.nameFont);
    const QString name = nameMetrics.elidedText(layout.name, Qt::ElideRight, nameRoom);
    painter->setFont(layout.nameFont);
    painter->setPen(scheme.onSurface);
    // The rectangle is as wide as the elided name, not as its room, so the star follows directly
    // after the text.
    const QRect nameRect(nameLeft, top, nameMetrics.horizontalAdvance(name) + 1, layout.headerHeight);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (favorite) {
        ZunoGlyphs::paint(
            *painter, ZunoGlyph::star,
            QRectF(nameRect.right() + 6, top + (layout.headerHeight - kModelRowFavoriteSize) / 2.0,
                   kModelRowFavoriteSize, kModelRowFavoriteSize),
            scheme.primary);
    }
    painter->setFont(layout.smallFont);
    painter->setPen(scheme.onSurfaceVariant);
    if (!layout.context.isEmpty()) {
        painter->drawText(QRect(left + inner - contextWidth, top, contextWidth, layout.headerHeight),
                          Qt::AlignRight | Qt::AlignVCenter, layout.context);
    }

    painter->setFont(layout.descriptionFont);
    const QFontMetrics descriptionMetrics(layout.descriptionFont);
    int y = box.top() + layout.descriptionTop;
    for (const QString& line : layout.descriptionLines) {
        painter->drawText(QRect(left, y, inner, descriptionMetrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += descriptionMetrics.lineSpacing();
    }

    painter->setFont(layout.smallFont);
    painter->setPen(scheme.onSurface);
    y = box.top() + layout.bottomTop;
    for (const QString& line : layout.priceLines) {
        painter->drawText(QRect(left, y, inner / 2, smallMetrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += smallMetrics.lineSpacing();
    }
    // Finds the block's width in order to align it right. QRect::right() is the last pixel inside,
    // hence the + 1: badges ending at 17 and 37 make a block 38 wide, which starts at 12 + 370 -
    // 38 = 344.
    int badgesWidth = 0;
    for (const CombinedModalityIcons::Badge& badge : layout.badges) {
        badgesWidth = qMax(badgesWidth, badge.rect.right() + 1);
    }
    CombinedModalityIcons::paintBadges(
        *painter, layout.badges, QPoint(left + inner - badgesWidth, box.top() + layout.bottomTop), m_context);
    painter->restore();
}
