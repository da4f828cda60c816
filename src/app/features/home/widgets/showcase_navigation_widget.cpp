/*
 * Builds a row of one or two buttons for a given tutorial step and turns their clicks into calls
 * on the scope named by kScope. The step index is fixed at construction and decides the caption,
 * whether a back button exists and what the main button does. The scope is looked up at each
 * click, so a click with no such scope does nothing.
 */
#include "features/home/widgets/showcase_navigation_widget.h"

#include "core/showcase/showcase_scope.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "start/theme/zuno_fonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 50;
constexpr int kSpaceAbove = 16;
constexpr int kBackInset = 40;
constexpr int kMainWidth = 120;

}  // namespace

ShowcaseNavigationWidget::ShowcaseNavigationWidget(int currentIndex, int totalSteps, QWidget* parent)
    : ZunoWidget(parent), m_currentIndex(currentIndex), m_totalSteps(totalSteps) {
    setObjectName(QStringLiteral("showcaseNavigation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kSpaceAbove, 0, 0);
    auto* rowHost = new QWidget(this);
    rowHost->setFixedHeight(kRowHeight);
    column->addWidget(rowHost);

    // The back button sits at a fixed inset; the main button stays centred across the full width.
    auto* row = new QHBoxLayout(rowHost);
    row->setContentsMargins(kBackInset, 0, kBackInset, 0);
    ZunoButton::Options main;
    // Step indexes start at 0: index 5 still reads Next, index 6 and above read Finish.
    main.text = currentIndex >= kLastStepIndex ? QStringLiteral("Finish") : QStringLiteral("Next");
    main.width = kMainWidth;
    main.height = kRowHeight - 10;
    main.color = QColor(Qt::white);
    main.textStyle = ZunoTextStyle{QString::fromLatin1(ZunoFonts::kSpaceGrotesk), 18, 800, QColor(Qt::black)};
    main.onPressed = [this] { goOn(); };
    auto* mainButton = new ZunoButton(main, rowHost);
    mainButton->setObjectName(QStringLiteral("showcaseMainButton"));

    QWidget* back = nullptr;
    if (currentIndex > 0) {
        ZunoIconButton::Options options;
        options.icon = ZunoGlyph::back;
        options.iconColor = QColor(255, 255, 255, 179);
        options.onPressed = [this] { goBack(); };
        back = new ZunoIconButton(options, rowHost);
        back->setObjectName(QStringLiteral("showcaseBackButton"));
    }
    // The side cells share the leftover width equally, which keeps the main button centred. The
    // left one exists even without a back button, and the right one is an empty counterweight.
    auto* left = new QWidget(rowHost);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    if (back) {
        leftLayout->addWidget(back);
    }
    leftLayout->addStretch(1);
    auto* right = new QWidget(rowHost);
    row->addWidget(left, 1);
    row->addWidget(mainButton);
    row->addWidget(right, 1);
}

void ShowcaseNavigationWidget::goBack() {
    if (m_currentIndex <= 0) {
        return;
    }
    if (ShowcaseScope* scope = ShowcaseScope::named(QString::fromLatin1(kScope))) {
        scope->previous();
    }
}

void ShowcaseNavigationWidget::goOn() {
    ShowcaseScope* scope = ShowcaseScope::named(QString::fromLatin1(kScope));
    if (!scope) {
        return;
    }
    // Must match the test that picks the caption, so that Finish ends the tutorial and Next
    // advances it.
    if (m_currentIndex >= kLastStepIndex) {
        scope->dismiss();
    } else {
        scope->next();
    }
}
