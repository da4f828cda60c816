#pragma once

#include "shared/widgets/zuno_widget.h"

class QLabel;

/// The navigation control under each step of the chat input's tutorial: a back arrow from the second
/// step on, and "Next", or "Finish" from step 6 on. Its actions address the tutorial scope "home".
class ShowcaseNavigationWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr char kScope[] = "home";
    static constexpr int kLastStepIndex = 6;

    ShowcaseNavigationWidget(int currentIndex, int totalSteps, QWidget* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    int totalSteps() const { return m_totalSteps; }

private:
    void goBack();
    void goOn();

    int m_currentIndex;
    int m_totalSteps;
};
