#pragma once

#include "shared/widgets/zuno_widget.h"

#include <memory>

class AppLocale;
class LanguageCubit;

/// The content of the language sheet: a header with the centred title "Language" and a close button, a
/// divider, and the 19 interface languages; the current language's rows carry a check mark (all three
/// Portuguese rows for any Portuguese locale). Choosing a row changes the language and closes this sheet.
class LanguageSheet : public ZunoWidget {
    Q_OBJECT

public:
    explicit LanguageSheet(std::shared_ptr<LanguageCubit> language, QWidget* parent = nullptr);

    /// Whether `row` shows as the current language while `current` is: the language codes compared in
    /// their canonical form, countries ignored.
    static bool isCurrent(const AppLocale& row, const AppLocale& current);

    /// Chooses `locale` as the row's tap does.
    void choose(const AppLocale& locale);

    QSize sizeHint() const override;

protected:
    void applyTheme() override;

private:
    std::shared_ptr<LanguageCubit> m_language;
    QWidget* m_list = nullptr;
};
