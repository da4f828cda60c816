/*
 * Builds its rows once, when the sheet is created, from the supported locales and the language the
 * cubit holds at that moment. A tap runs the row's callback into choose, which starts the language
 * change and closes the sheet with true; the close button closes it with false. The sheet does not
 * listen to the cubit, so the check mark does not move while it is open. Icons start out grey and
 * get their real colours in applyTheme.
 */
#include "features/account/widgets/language_sheet.h"

#include "core/errors/detached_task.h"
#include "core/language/language_cubit.h"
#include "core/locale/app_locale.h"
#include "features/account/language_name.h"
#include "features/account/widgets/account_icon.h"
#include "features/account/widgets/account_label_style.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One language of the list; a tap anywhere on it chooses it.
class LanguageSheetRow : public ZunoWidget {
public:
    // Takes its action as a callback, so the row knows neither the cubit nor the sheet. `current`
    // is fixed for the row's life and decides both the check mark and the checked state given to
    // accessibility.
    LanguageSheetRow(const AppLocale& locale, bool current, std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("languageRow_") + locale.toLanguageTag());
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        // Read as one choice of many, the current one chosen.
        AccessibleControl::describe(this, QAccessible::RadioButton, [this] {
            if (m_onTap) {
                m_onTap();
            }
        }).checkedBy([current] { return current; });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 0, 20, 0);
        m_name = new QLabel(getLanguageName(locale), this);
        m_name->setTextFormat(Qt::PlainText);
        m_name->setObjectName(QStringLiteral("languageName"));
        // Every name starts at the left edge, right-to-left scripts too, so the list reads as one column.
        m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute);
        row->addWidget(m_name, 1);
        // The icon exists in a current row alone; elsewhere m_check stays null, which is why
        // applyTheme tests it.
        if (current) {
            m_check = new AccountIcon(AccountIcon::Kind::check, 20, Qt::gray, this);
            m_check->setObjectName(QStringLiteral("languageCheck"));
            row->addWidget(m_check);
        }
    }

protected:
    void applyTheme() override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        styleAccountLabel(m_name, this, ZunoContextExtension::textTheme(this).bodyLarge, colors.onSurface);
        if (m_check) {
            m_check->setColor(colors.primary);
        }
    }

    // Acts on the release, and only inside the row, so a press dragged off it chooses nothing. The
    // callback comes last because it closes the sheet this row belongs to.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
    QLabel* m_name = nullptr;
    AccountIcon* m_check = nullptr;
};

}  // namespace

LanguageSheet::LanguageSheet(std::shared_ptr<LanguageCubit> language, QWidget* parent)
    : ZunoWidget(parent), m_language(std::move(language)) {
    setObjectName(QStringLiteral("languageSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 8, 12, 8);
    // A blank as wide as the 40 px close button at the other end, so that the title sits near the
    // middle of the sheet instead of the middle of the space beside the button.
    headerRow->addSpacing(40);
    auto* title = new QLabel(QStringLiteral("Language"), header);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("languageSheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(title, 1);
    auto* close = new QPushButton(header);
    close->setObjectName(QStringLiteral("languageSheetClose"));
    close->setFlat(true);
    close->setFixedSize(40, 40);
    close->setCursor(Qt::PointingHandCursor);
    // The button shows an icon and no text, so this name is what a screen reader has to go by.
    new LocalizationWatch(
        close, [close] { close->setAccessibleName(AppLocalizations::of(close).findAndReplaceClose()); });
    auto* closeIcon = new AccountIcon(AccountIcon::Kind::close, 20, Qt::gray, close);
    closeIcon->setObjectName(QStringLiteral("languageSheetCloseIcon"));
    // The button has no layout; (40 - 20) / 2 = 10 centres the 20 px icon in it.
    closeIcon->move(10, 10);
    connect(close, &QPushButton::clicked, this, [this] {
        if (ZunoBottomSheet* sheet = ZunoBottomSheet::of(this)) {
            sheet->finish(false);
        }
    });
    headerRow->addWidget(close);
    column->addWidget(header);
    column->addWidget(accountDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("languageSheetList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    const AppLocale current = m_language->state().locale;
    const QList<AppLocale>& locales = AppLocale::supportedLocales();
    for (int i = 0; i < locales.size(); ++i) {
        const AppLocale locale = locales[i];
        // Dividers go between rows, not before the first: three locales would give two dividers.
        if (i > 0) {
            rows->addWidget(accountDivider(m_list));
        }
        // The callback holds its own copy of the locale, since the loop's variable is gone by the
        // time of a tap.
        rows->addWidget(new LanguageSheetRow(
            locale, isCurrent(locale, current), [this, locale] { choose(locale); }, m_list));
    }
    // Comes after the layout is filled: QScrollArea needs the widget's layout in place before it
    // takes the widget.
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

bool LanguageSheet::isCurrent(const AppLocale& row, const AppLocale& current) {
    return row.languageCode() == current.languageCode();
}

void LanguageSheet::choose(const AppLocale& locale) {
    // Started but not waited for, so the sheet closes at once whether or not the change has
    // finished. Choosing the language already in use takes the same path.
    detach(m_language->changeLanguage(locale));
    if (ZunoBottomSheet* sheet = ZunoBottomSheet::of(this)) {
        sheet->finish(true);
    }
}

QSize LanguageSheet::sizeHint() const {
    // As tall as the whole list; the sheet cuts it to its share of the window and the list scrolls.
    return {400, 64 + m_list->sizeHint().height()};
}

void LanguageSheet::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    // The title and the close icon have no fields and are found by object name; a name changed in
    // the constructor must change here too, or the part silently keeps its first look.
    if (auto* title = findChild<QLabel*>(QStringLiteral("languageSheetTitle"))) {
        styleAccountLabel(title, this, texts.titleLarge.withWeight(QFont::Bold), colors.onSurface);
    }
    if (auto* close = findChild<AccountIcon*>(QStringLiteral("languageSheetCloseIcon"))) {
        close->setColor(colors.onSurface);
    }
}
