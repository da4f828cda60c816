/*
 * Builds the alert's card once, in the constructor: icon, title, a body column that is empty at
 * first, and the action buttons. `addText` and `addWidget` fill the body afterwards, above the
 * buttons. Fonts and colours are set in `applyTheme` alone, which restyles the whole card from the
 * stored options and labels and can therefore be run again at any time after construction.
 */
#include "shared/widgets/zuno_alert_dialog.h"

#include "shared/widgets/zuno_button.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_color_scheme.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ZunoAlertDialog::ZunoAlertDialog(Options options, QWidget* parent)
    : ZunoModalDialog(parent), m_options(std::move(options)) {
    // From here on the options are read from `m_options`, because the parameter has been moved
    // from.
    setObjectName(m_options.objectName);
    setDismissible(m_options.dismissible);

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setFixedWidth(kCardWidth);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    m_icon = new QLabel(m_options.iconGlyph, m_card);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setObjectName(QStringLiteral("dialogIcon"));
    m_icon->setProperty("iconRole", m_options.iconRole);
    m_icon->setAlignment(Qt::AlignCenter);
    // The label exists even without a glyph, so `applyTheme` needs no null check; hidden, it takes
    // no space in the column.
    m_icon->setVisible(!m_options.iconGlyph.isEmpty());
    column->addWidget(m_icon);
    m_title = new QLabel(m_options.title, m_card);
    // Without this `QLabel` guesses the format, and a title that looks like markup would be
    // rendered instead of shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // Gets its place between title and buttons now, so that lines added later still land there.
    m_body = new QVBoxLayout;
    m_body->setSpacing(6);
    column->addLayout(m_body);

    auto* actions = new QHBoxLayout;
    // The stretch comes first and pushes the buttons to the trailing edge.
    actions->addStretch();
    for (const Action& action : m_options.actions) {
        ZunoButton::Options buttonOptions;
        buttonOptions.text = action.text;
        buttonOptions.color = action.color;
        buttonOptions.height = 40;
        // The id decides the look: "cancel" is outlined, other ids are filled.
        buttonOptions.style =
            action.id == QLatin1String("cancel") ? ZunoButtonStyle::outlined : ZunoButtonStyle::filled;
        // Copied for the lambda, since `action` is a reference that ends with the loop's pass.
        const QString id = action.id;
        buttonOptions.onPressed = [this, id] { finish(id); };
        auto* button = new ZunoButton(buttonOptions, m_card);
        // `actionButton` looks the button up by this name, "cancelButton" for the id "cancel". Ids
        // should be unique within an alert, as a lookup returns a single button.
        button->setObjectName(action.id + QStringLiteral("Button"));
        actions->addWidget(button);
    }
    column->addLayout(actions);
    // Must come after the labels are made, as it uses them unchecked.
    applyTheme();
}

void ZunoAlertDialog::addText(const QString& text, TextStyle style) {
    auto* label = new QLabel(text, m_card);
    label->setTextFormat(Qt::PlainText);
    // Numbered before the text is appended, so the first line is "dialogText0". Widgets from
    // `addWidget` do not count.
    label->setObjectName(QStringLiteral("dialogText%1").arg(m_bodyTexts.size()));
    label->setWordWrap(true);
    m_body->addWidget(label);
    // Kept with its style so that a later `applyTheme` can style the line afresh.
    m_labels.append({label, style});
    m_bodyTexts.append(text);
    applyTheme();
}

void ZunoAlertDialog::addWidget(QWidget* widget, Qt::Alignment alignment) {
    // The widget is not recorded in `m_labels` or `m_bodyTexts`, so `applyTheme` sets no font or
    // palette on it.
    m_body->addWidget(widget, 0, alignment);
}

ZunoButton* ZunoAlertDialog::actionButton(const QString& actionId) const {
    // Searches the card's direct children, where the constructor puts the buttons; one of the same
    // name nested inside an added widget is not matched.
    return m_card->findChild<ZunoButton*>(actionId + QStringLiteral("Button"), Qt::FindDirectChildrenOnly);
}

void ZunoAlertDialog::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);

    // Without the extra colours the requested `iconColor` has no effect and the scheme's error
    // colour stands in.
    const QColor iconColor = extra == nullptr                           ? colors.error
                             : m_options.iconColor == IconColor::orange ? extra->orange
                                                                        : extra->red;
    QFont iconFont = font();
    iconFont.setPixelSize(kIconSize);
    m_icon->setFont(iconFont);
    QPalette iconPalette = m_icon->palette();
    iconPalette.setColor(QPalette::WindowText, iconColor);
    m_icon->setPalette(iconPalette);

    // The toolkit's dialog styles: the headline for the title, body text below it.
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, texts.headlineSmall));
    QPalette textPalette = m_title->palette();
    textPalette.setColor(QPalette::WindowText, colors.onSurface);
    m_title->setPalette(textPalette);

    for (const auto& [label, style] : m_labels) {
        ZunoTextStyle textStyle = texts.bodyMedium;
        // The two tests build on each other: `smallBold` passes both and ends up small and bold,
        // while `body` passes neither and keeps the theme's style.
        if (style == TextStyle::small || style == TextStyle::smallBold || style == TextStyle::smallGrey) {
            textStyle = textStyle.withSize(kSmallTextSize);
        }
        if (style == TextStyle::smallBold || style == TextStyle::bold) {
            textStyle = textStyle.withWeight(QFont::Bold);
        }
        label->setFont(ZunoContextExtension::font(this, textStyle));
        QPalette palette = label->palette();
        // Grey comes from the extra colours; without them `smallGrey` is still small but has the
        // normal text colour.
        palette.setColor(QPalette::WindowText,
                         style == TextStyle::smallGrey && extra != nullptr ? extra->grey : colors.onSurface);
        label->setPalette(palette);
    }
    update();
}
