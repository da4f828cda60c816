/*
 * Lays out a wrapping bold title with an optional badge at its right. The constructor builds the
 * labels, and applyTheme gives them fonts, colours and the localized title once a localization
 * scope is above the row. The badge paints its own pill and leaves its text to QLabel.
 */
#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// Small primary text on a pale primary pill.
class RequiredBadge : public QLabel {
public:
    explicit RequiredBadge(QWidget* parent) : QLabel(QStringLiteral("Required"), parent) {
        setTextFormat(Qt::PlainText);
        setObjectName(QStringLiteral("requiredBadge"));
        // The margins count in the label's size hint, which gives the pill its room around the
        // text.
        setContentsMargins(8, 2, 8, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The pill goes first so the text lies on top. The inner block ends its painter before QLabel
    // opens another, because a widget can have just one active painter at a time.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(ZunoContextExtension::colorScheme(this).primary, 0.14));
            const double radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

ShortcutTitleRow::ShortcutTitleRow(ShortcutText title, bool isRequired, QWidget* parent)
    : ZunoWidget(parent), m_titleText(std::move(title)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("shortcutInputTitle"));
    m_title->setWordWrap(true);
    // The stretch gives the title all the spare width, so a long one wraps while the badge keeps
    // its size.
    row->addWidget(m_title, 1);
    if (isRequired) {
        m_badge = new RequiredBadge(this);
        // Beside a title of several lines the badge stays level with the first.
        row->addWidget(m_badge, 0, Qt::AlignTop);
    }
    applyTheme();
}

void ShortcutTitleRow::applyTheme() {
    // The title's text needs the scope, so a row built outside one stays blank until applyTheme
    // runs again.
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.titleSmall);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setText(m_titleText(AppLocalizations::of(this)));
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    if (m_badge != nullptr) {
        m_badge->setFont(ZunoContextExtension::font(this, theme.textTheme.labelSmall));
        setLabelTextColor(m_badge, theme.colorScheme.primary);
    }
}
