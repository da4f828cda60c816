#pragma once

#include "shared/widgets/zuno_widget.h"

#include <memory>

class LanguageCubit;
class QLabel;

/// The content of the account page's settings sheet: the title "Settings", the heading "General" and
/// the language row, which shows the current language and opens the language sheet.
class SettingsSheet : public ZunoWidget {
    Q_OBJECT

public:
    explicit SettingsSheet(std::shared_ptr<LanguageCubit> language, QWidget* parent = nullptr);

    /// Opens the language sheet above this one.
    void openLanguageSheet();

protected:
    void applyTheme() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();

    std::shared_ptr<LanguageCubit> m_language;
    QLabel* m_title = nullptr;
    QLabel* m_heading = nullptr;
    QWidget* m_languageRow = nullptr;
    QLabel* m_languageTitle = nullptr;
    QLabel* m_languageName = nullptr;
};
