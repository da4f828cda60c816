#pragma once

#include "core/services/onboarding_service.h"
#include "features/onboarding/page/eased_transition.h"
#include "shared/utils/frame_ticker.h"

#include <QPixmap>
#include <QWidget>

class Clock;
class QLabel;
class SketchIllustrationSection;
class ZunoButton;

/// The three-page introduction at /onboarding: always light, over a full-screen background and, on the
/// last page, a header picture that fades in; pages slide only at the footer buttons. Completing it
/// stores the flag and goes to /splash. Every motion runs on the given clock and stops when it ends.
class OnboardingScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageCount = 3;
    static constexpr std::chrono::milliseconds kTypewriterStep{60};
    static constexpr std::chrono::milliseconds kPageChange{300};
    static constexpr std::chrono::milliseconds kHeaderFade{500};
    static constexpr int kFeaturesHeadingSize = 28;
    static constexpr int kFeaturesHeadingLeast = 20;
    static constexpr int kFeaturesTextSize = 18;
    static constexpr int kFeaturesTextLeast = 14;

    explicit OnboardingScreen(Clock& clock, QWidget* parent = nullptr);

    /// The page the footer shows: the one nearest the sliding pages' position.
    int currentPage() const { return m_page; }
    /// Where the pages stand: the page index, fractional while they slide.
    double pagePosition() const { return m_position.value(); }
    double headerOpacity() const { return m_headerOpacity.value(); }
    /// Whether anything still moves: the typing, a page change, the header's fade or the drawing.
    bool isAnimating() const;
    /// The headline of the first page as typed so far.
    QString typedHeadline() const;
    static QString headlineText();

    void nextPage();
    void previousPage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWelcomePage();
    QWidget* buildFeaturesPage();
    QWidget* buildStartPage();
    QWidget* buildFooter();
    void slideTo(int page);
    void layOutPages();
    void fitFeatureTexts();
    void renderFooter();
    void typeUpTo(std::chrono::milliseconds elapsed);
    QCoro::Task<> completeOnboarding();

    Clock& m_clock;
    OnboardingService m_service;
    int m_page = 0;
    QWidget* m_viewport = nullptr;
    QList<QWidget*> m_pages;
    SketchIllustrationSection* m_sketch = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_featuresHeading = nullptr;
    QWidget* m_featuresDivider = nullptr;
    QLabel* m_featuresText = nullptr;
    int m_typed = 0;
    QPixmap m_background;
    QPixmap m_header;
    // The two pictures scaled to the screen's size, made again only when it changes.
    QPixmap m_scaledBackground;
    QPixmap m_scaledHeader;
    FrameTicker m_typewriter;
    EasedTransition m_position;
    EasedTransition m_headerOpacity;
    QList<QWidget*> m_dots;
    QWidget* m_back = nullptr;
    ZunoButton* m_main = nullptr;
    QWidget* m_skip = nullptr;
};
