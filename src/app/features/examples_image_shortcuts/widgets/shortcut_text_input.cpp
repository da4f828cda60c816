/*
 * Stacks a title row, an optional hint and a text field in one column, and fills in the localized
 * texts apart from building the widgets. The constructor creates the children, then applyTheme
 * sets their fonts, colours and texts, which it can do just when a localization scope is found
 * above the widget.
 */
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"

#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

ShortcutTextInput::ShortcutTextInput(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_titleRow = new ShortcutTitleRow(m_options.title, m_options.isRequired, this);
    column->addWidget(m_titleRow);
    // Without a hint text no label is made, so m_hint stays null and applyTheme has to test it.
    if (m_options.hintLine != nullptr) {
        m_hint = new QLabel(this);
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->setObjectName(QStringLiteral("shortcutInputHint"));
        m_hint->setWordWrap(true);
        column->addWidget(m_hint);
    }
    column->addSpacing(4);
    ZunoTextField::Options field;
    field.maxLines = m_options.maxLines;
    field.borderRadius = 12;
    field.onChanged = m_options.onChanged;
    m_field = new ZunoTextField(std::move(field), nullptr, this);
    m_field->setObjectName(QStringLiteral("shortcutInputField"));
    column->addWidget(m_field);
    // Has to come last, since it uses the children made above.
    applyTheme();
}

void ShortcutTextInput::applyTheme() {
    // With no scope yet the texts can't be looked up, so the hints stay unset until a later call
    // finds one.
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (m_hint != nullptr) {
        m_hint->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
        m_hint->setText(m_options.hintLine(texts));
        setLabelTextColor(m_hint, theme.colorScheme.onSurfaceVariant);
    }
    if (m_options.fieldHint != nullptr) {
        m_field->setHintText(m_options.fieldHint(texts));
    }
}
