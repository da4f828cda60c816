/*
 * Paints picker rows whose content can slide left to uncover two actions, and draws provider logos
 * from the logo cache. The view tells paint which row is swiped and by how many pixels; the base
 * class still draws the row content, at a shifted position. paintLogo asks the cache on each call,
 * so a row shows the asset mark first and the remote image at a repaint after it has arrived.
 */
#include "features/home/widgets/models/picker_row_delegate.h"

#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/picker_list_view.h"
#include "features/home/widgets/models/picker_logo_cache.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/provider_logo_mark.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>

PickerRowDelegate::PickerRowDelegate(const ModelListModel* rows, PickerListView* view, PickerLogoCache* logos)
    : ModelRowDelegate(rows, view), m_pickerRows(rows), m_view(view), m_logos(logos) {}

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The view tracks a single swiped row; the others count as closed and take the plain base
    // painting.
    const int revealed = index.row() == m_view->swipeRow() ? m_view->revealed() : 0;
    if (revealed <= 0) {
        ModelRowDelegate::paint(painter, option, index);
        return;
    }
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(m_view);
    const AppLocalizations& texts = AppLocalizations::of(m_view);
    const bool favorite = m_pickerRows->isFavorite(index.row());
    const QRect row = option.rect;
    // QRect::right() is left + width - 1, hence the + 1. A row at 0 with width 300 and 100
    // revealed gives a pane from 200 to 299, flush with the row's edge.
    const QRect pane(row.right() + 1 - revealed, row.top(), revealed, row.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(row), 12, 12);
    painter->setClipPath(clip);
    struct PaneAction {
        QString text;
        ZunoGlyph glyph;
        QColor fill;
        QColor ink;
    };
    // darker() with a factor below 100 lightens, so 70 lifts the fill in a dark theme while 110
    // deepens it in a light one.
    const PaneAction actions[] = {
        {texts.info(), ZunoGlyph::info, scheme.surfaceVariant.darker(scheme.isDark ? 70 : 110),
         scheme.onSurface},
        favorite ? PaneAction{texts.remove(), ZunoGlyph::close, QColor(0xE5, 0x39, 0x35), Qt::white}
                 : PaneAction{texts.favorite(), ZunoGlyph::star, scheme.primary, Qt::black},
    };
    const QFont font = ZunoContextExtension::font(
        m_view, ZunoContextExtension::textTheme(m_view).labelMedium.withWeight(600));
    const QFontMetrics metrics(font);
    painter->setFont(font);
    for (int slot = 0; slot < 2; ++slot) {
        const PaneAction& action = actions[slot];
        // The second box takes the odd pixel so no gap stays at the edge: a pane of 145 splits
        // into 72 and 73.
        const QRect box(pane.left() + slot * pane.width() / 2, pane.top(),
                        pane.width() / 2 + (slot == 1 ? pane.width() % 2 : 0), pane.height());
        painter->fillRect(box, action.fill);
        const int glyphSize = 20;
        // Centres glyph, 4 px gap and text as one block: with a text height of 16 the block is 40
        // high and starts 20 above the centre.
        const int top = box.center().y() - (glyphSize + 4 + metrics.height()) / 2;
        ZunoGlyphs::paint(*painter, action.glyph,
                          QRectF(box.center().x() - glyphSize / 2.0, top, glyphSize, glyphSize), action.ink);
        painter->setPen(action.ink);
        painter->drawText(QRect(box.left() + 4, top + glyphSize + 4, box.width() - 8, metrics.height()),
                          Qt::AlignCenter, metrics.elidedText(action.text, Qt::ElideRight, box.width() - 8));
    }
    QStyleOptionViewItem moved = option;
    moved.rect.translate(-revealed, 0);
    // Intersecting keeps the rounded corners from above and stops the shifted row from painting
    // over the pane.
    painter->setClipRect(QRect(row.left(), row.top(), row.width() - revealed, row.height()),
                         Qt::IntersectClip);
    ModelRowDelegate::paint(painter, moved, index);
    painter->restore();
}

void PickerRowDelegate::paintLogo(QPainter& painter, const QString& provider, const QRectF& box) const {
    const QRectF cell(box.center().x() - kLogoSize / 2.0, box.center().y() - kLogoSize / 2.0, kLogoSize,
                      kLogoSize);
    const PickerLogoCache::Logo logo = m_logos->logoFor(provider);
    // Covers a pending search, a failed one and a local match alike: without a remote image the
    // asset path is painted.
    if (logo.remoteImage.isNull()) {
        ProviderLogoMark::paint(painter, logo.assetPath, cell, 4);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    frame.addRoundedRect(cell, 4, 4);
    painter.setClipPath(frame, Qt::IntersectClip);
    painter.drawImage(cell, logo.remoteImage);
    painter.restore();
}
