#pragma once

#include "core/services/onboarding_service.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;
class ZunoButton;

/// The three-page introduction at /onboarding: always light, pages changed only by the footer buttons.
/// Completing it stores the flag and goes to /splash.
class OnboardingScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageCount = 3;
    static constexpr int kTypewriterMs = 60;

    explicit OnboardingScreen(QWidget* parent = nullptr);

    int currentPage() const { return m_page; }
    /// The headline of the first page as typed so far.
    QString typedHeadline() const;
    static QString headlineText();

    void nextPage();
    void previousPage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildWelcomePage();
    QWidget* buildFeaturesPage();
    QWidget* buildStartPage();
    QWidget* buildFooter();
    void showPage(int page);
    void typeNext();
    QCoro::Task<> completeOnboarding();

    OnboardingService m_service;
    int m_page = 0;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_headline = nullptr;
    QTimer* m_typewriter = nullptr;
    int m_typed = 0;
    QList<QWidget*> m_dots;
    QWidget* m_back = nullptr;
    ZunoButton* m_main = nullptr;
    QWidget* m_skip = nullptr;
};
