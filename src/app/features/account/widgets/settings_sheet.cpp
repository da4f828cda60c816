/*
 * Shows the current language in a row that leads to the language sheet. The cubit is shared with
 * that sheet: a choice made there changes the cubit's state, its stateChanged signal runs render
 * here, and the row shows the new name without the two sheets knowing each other's widgets. The
 * constructor builds everything once, and applyTheme colours it.
 */
#include "features/account/widgets/settings_sheet.h"

#include "core/language/language_cubit.h"
#include "features/account/language_name.h"
#include "features/account/widgets/account_icon.h"
#include "features/account/widgets/account_label_style.h"
#include "features/account/widgets/language_sheet.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

SettingsSheet::SettingsSheet(std::shared_ptr<LanguageCubit> language, QWidget* parent)
    : ZunoWidget(parent), m_language(std::move(language)) {
    setObjectName(QStringLiteral("settingsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 28);
    column->setSpacing(12);
    m_title = new QLabel(QStringLiteral("Settings"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_heading = new QLabel(QStringLiteral("General"), this);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setObjectName(QStringLiteral("settingsGeneralHeading"));
    column->addWidget(m_heading);

    m_languageRow = new QWidget(this);
    m_languageRow->setObjectName(QStringLiteral("settingsLanguageRow"));
    m_languageRow->setCursor(Qt::PointingHandCursor);
    m_languageRow->setMinimumHeight(48);
    // This action serves accessibility; mouse clicks take a separate path through
    // mouseReleaseEvent. Both end in openLanguageSheet, so a change of behaviour belongs there.
    AccessibleControl::describe(m_languageRow, QAccessible::Button, [this] { openLanguageSheet(); });
    auto* row = new QHBoxLayout(m_languageRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new AccountIcon(AccountIcon::Kind::globe, 22, Qt::gray, m_languageRow));
    m_languageTitle = new QLabel(QStringLiteral("Language"), m_languageRow);
    m_languageTitle->setTextFormat(Qt::PlainText);
    m_languageTitle->setObjectName(QStringLiteral("settingsLanguageTitle"));
    row->addWidget(m_languageTitle, 1);
    m_languageName = new QLabel(m_languageRow);
    m_languageName->setTextFormat(Qt::PlainText);
    m_languageName->setObjectName(QStringLiteral("settingsLanguageName"));
    row->addWidget(m_languageName);
    row->addWidget(new AccountIcon(AccountIcon::Kind::chevron, 18, Qt::gray, m_languageRow));
    column->addWidget(m_languageRow);

    // The signal tells of later changes only, so render is called once by hand for the state that
    // is already there. With `this` as the receiver, Qt drops the connection when the sheet is
    // destroyed.
    connect(m_language.get(), &CubitBase::stateChanged, this, &SettingsSheet::render);
    render();
}

void SettingsSheet::render() {
    m_languageName->setText(getLanguageName(m_language->state().locale));
}

void SettingsSheet::openLanguageSheet() {
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("languageSheetHost");
    // The list asks for its full height; this caps it at a 0.7 share, and the list scrolls within
    // that.
    options.maxHeightFraction = 0.7;
    ZunoBottomSheet::show(this, new LanguageSheet(m_language), options);
}

// The row is a plain QWidget and its labels hold plain text, so they ignore the mouse and the
// event travels up to this sheet. Its position is then in the sheet's coordinates, the same ones
// the row's geometry uses as a direct child.
void SettingsSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (m_languageRow->geometry().contains(event->position().toPoint())) {
        openLanguageSheet();
    }
    ZunoWidget::mouseReleaseEvent(event);
}

void SettingsSheet::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    styleAccountLabel(m_title, this, texts.titleLarge.withWeight(QFont::Bold), colors.onSurface);
    styleAccountLabel(m_heading, this, texts.titleSmall.withWeight(QFont::Bold), colors.onSurfaceVariant);
    styleAccountLabel(m_languageTitle, this, texts.bodyLarge, colors.onSurface);
    styleAccountLabel(m_languageName, this, texts.bodyMedium, colors.onSurfaceVariant);
    // Reaches the globe and the chevron, which have no fields. An icon added to this sheet later
    // gets the same colour unless it is set again after the loop.
    for (auto* icon : findChildren<AccountIcon*>()) {
        icon->setColor(colors.onSurfaceVariant);
    }
}
