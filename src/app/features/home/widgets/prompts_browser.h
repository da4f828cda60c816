#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QPointer>

#include <functional>
#include <memory>

class Clock;
class HomeCubit;
class PromptListModel;
class QLabel;
class QListView;
class QStackedLayout;
class UrlLauncher;
class ZunoButton;
class ZunoRouter;
class ZunoSVGIcon;
class ZunoTextField;
struct HomeState;
struct PromptModel;

/// The prompt library's full list, as the dialog and the page show it: a header with a close or back
/// button and "Suggest a Prompt", a search field, and the prompts the query keeps. A prompt opens its
/// detail. It follows the chat engine's catalogue.
class PromptsBrowser : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        /// A back arrow instead of a cross.
        bool isPage = false;
        std::function<void()> onClose;
        /// Where the detail's "Use Prompt" opens the editor; the browser's own navigator when null.
        QPointer<ZunoRouter> router;
        Clock* clock = nullptr;
        /// The desktop's launcher when null.
        UrlLauncher* launcher = nullptr;
    };

    PromptsBrowser(std::shared_ptr<HomeCubit> home, Options options, QWidget* parent = nullptr);
    ~PromptsBrowser() override;

    ZunoTextField* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    PromptListModel* model() const { return m_model; }
    /// The centred text shown instead of the list, or null while the list or the spinner shows.
    QLabel* shownMessage() const;
    /// Null when no invite address is configured.
    ZunoButton* suggestButton() const { return m_suggest; }
    /// Shows the detail of the kept prompt at `row`.
    void openPrompt(int row);

protected:
    void applyTheme() override;

private:
    void render(const HomeState& state);
    void setQuery(const QString& query);
    /// Why no list shows: an empty catalogue, or a query that keeps nothing.
    void showMessageText();

    std::shared_ptr<HomeCubit> m_home;
    Options m_options;
    QLabel* m_title = nullptr;
    ZunoButton* m_suggest = nullptr;
    ZunoTextField* m_search = nullptr;
    QPointer<ZunoSVGIcon> m_searchIcon;
    QPointer<ZunoSVGIcon> m_clear;
    QStackedLayout* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_message = nullptr;
    QListView* m_list = nullptr;
    PromptListModel* m_model = nullptr;
    bool m_catalogueEmpty = true;
};
