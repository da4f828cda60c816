/*
 * Lays out the labels and the delete button once in the constructor and leaves whatever depends on
 * theme or language to applyTheme, so the title and date stay blank until that has run. The block
 * is held as a copy and isn't changed here: deleting goes straight to the callback handed to the
 * button, and a tap is recognised from the mouse release.
 */
#include "features/editor/widgets/building_block_item.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_icon_button.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_text_theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Without a localization scope among the widget's ancestors the C locale steps in, which gives
// English month names.
QLocale localeOf(const QWidget* widget) {
    const LocalizationScope* scope = LocalizationScope::find(widget);
    return scope != nullptr ? QLocale(scope->locale().toLanguageTag()) : QLocale::c();
}

}  // namespace

BuildingBlockItem::BuildingBlockItem(BuildingBlock block, std::function<void()> onTap,
                                     std::function<void()> onDelete, QWidget* parent)
    : ZunoWidget(parent), m_block(std::move(block)), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("buildingBlockItem"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    m_title = new ElidedLabel(QString(), 1, this);
    m_title->setObjectName(QStringLiteral("buildingBlockTitle"));
    // The stretch of 1 gives the title all the width the delete button leaves, so a long title is
    // cut short instead of pushing the button out.
    header->addWidget(m_title, 1);
    ZunoIconButton::Options remove;
    remove.icon = ZunoGlyph::deleteOutline;
    remove.iconSize = 16;
    remove.padded = false;
    remove.onPressed = std::move(onDelete);
    m_delete = new ZunoIconButton(remove, this);
    m_delete->setObjectName(QStringLiteral("deleteBuildingBlockButton"));
    header->addWidget(m_delete, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addSpacing(4);
    m_content = new ElidedLabel(m_block.content, 3, this);
    m_content->setObjectName(QStringLiteral("buildingBlockContent"));
    column->addWidget(m_content);

    column->addSpacing(8);
    m_date = new QLabel(this);
    m_date->setTextFormat(Qt::PlainText);
    m_date->setObjectName(QStringLiteral("buildingBlockDate"));
    column->addWidget(m_date);
}

// The conversion to local time can change the day as well as the hour: 22:30 UTC on March 4 reads
// "Mar 5, 00:30" two hours east of UTC.
QString BuildingBlockItem::formatCreatedAt(const QDateTime& time, const QLocale& locale) {
    return locale.toString(time.toLocalTime(), QStringLiteral("MMM d, HH:mm"));
}

void BuildingBlockItem::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    const AppLocalizations* texts =
        LocalizationScope::find(this) != nullptr ? &AppLocalizations::of(this) : nullptr;
    // Only a missing title gets the fallback; a title that is present but empty is shown as it is.
    m_title->setFullText(
        m_block.title.value_or(texts != nullptr ? texts->untitledBlock() : QStringLiteral("Untitled Block")));
    m_title->setFont(ZunoContextExtension::font(this, text.bodyMedium.withWeight(600)));
    setLabelTextColor(m_title, colors.onSurface);
    m_content->setFont(ZunoContextExtension::font(this, text.bodySmall));
    setLabelTextColor(m_content, colors.onSurface);
    m_date->setFont(ZunoContextExtension::font(this, text.bodySmall));
    setLabelTextColor(m_date, colors.outline);
    m_date->setText(formatCreatedAt(m_block.createdAt.toDateTime(), localeOf(this)));
    m_delete->setIconColor(colors.error);
    ZunoWidget::applyTheme();
}

void BuildingBlockItem::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the item, so dragging off before letting go cancels the tap.
    // The base class still uses this object afterwards, so the callback must not delete the item
    // on the spot.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
    ZunoWidget::mouseReleaseEvent(event);
}
