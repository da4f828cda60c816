#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class CubitScope;
class LanguageCubit;
class LocalizationScope;
class MainRouter;
class TabCubit;
class ThemeScope;
class ToastHost;

/// The root of the interface: hands the app-wide state holders to every screen, holds the toast host,
/// the dark theme and the texts of the chosen language, and frames the router's navigator.
class ZunoApp : public QWidget {
    Q_OBJECT

public:
    /// Takes the router and the holders from the service container and shows the initial location.
    explicit ZunoApp(QWidget* parent = nullptr);
    ~ZunoApp() override;

    MainRouter& mainRouter() const { return *m_mainRouter; }

private:
    void applyLanguage();

    std::shared_ptr<MainRouter> m_mainRouter;
    std::shared_ptr<LanguageCubit> m_language;
    CubitScope* m_holders = nullptr;
    ThemeScope* m_theme = nullptr;
    LocalizationScope* m_localization = nullptr;
    ToastHost* m_toasts = nullptr;
    /// The account whose chat and favourites the chat engine holds; empty while nobody is signed in.
    QString m_signedInAccount;
};
