/*
 * Stacks a message over a button that runs the caller's onClear; the widget holds no filter state
 * itself, so hiding it again is up to its owner.
 */
#include "features/home/widgets/models/empty_filter_state.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"

#include <QVBoxLayout>

EmptyFilterState::EmptyFilterState(std::function<void()> onClear, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyFilterState"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(16);
    auto* message = new EmptyStateWidget(texts.modelsNoMatch(), 24, true, this);
    message->setObjectName(QStringLiteral("modelsNoMatch"));
    // Maximum keeps the message from growing past its size hint, so spare height falls to the
    // stretch at the end and the button stays close under the text.
    message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(message);
    ZunoButton::Options clear;
    clear.onPressed = std::move(onClear);
    clear.text = texts.clearFilters();
    clear.icon = ZunoGlyph::close;
    clear.iconSize = 18;
    auto* button = new ZunoButton(std::move(clear), this);
    button->setObjectName(QStringLiteral("clearFiltersAction"));
    layout->addWidget(button);
    layout->addStretch();
}
