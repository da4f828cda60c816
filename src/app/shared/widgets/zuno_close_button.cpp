/*
 * Wraps a single icon button that runs the given action, and recolours its icon from the colour
 * scheme in applyTheme().
 */
#include "shared/widgets/zuno_close_button.h"

#include "shared/widgets/zuno_icon_button.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>

ZunoCloseButton::ZunoCloseButton(std::function<void()> onPressed, QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("closeButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ZunoIconButton::Options options;
    options.onPressed = std::move(onPressed);
    options.icon = ZunoGlyph::closeFilled;
    options.iconSize = 24;
    options.padded = false;
    m_button = new ZunoIconButton(options, this);
    layout->addWidget(m_button);
    // The options above carry no icon colour, so it is set here, once m_button exists.
    applyTheme();
}

void ZunoCloseButton::applyTheme() {
    m_button->setIconColor(ZunoContextExtension::colorScheme(this).onPrimary);
}
