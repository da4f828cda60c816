/*
 * Lays a modal card out once from a title, a message and options, and turns the button pressed
 * into a callback. The constructor builds the labels and lets addAction() create the buttons, each
 * of which closes the dialog with its own id. The coroutine show() waits for that id and only then
 * runs the matching callback. Labels are collected while the card is built, so that applyTheme()
 * can restyle them without knowing the layout.
 */
#include "shared/widgets/error_recovery_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/services/dialogs.h"
#include "shared/services/overlay_host.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_button.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int kWindowMargin = 12;
constexpr int kButtonHeight = 40;

// Falls back to the standard colour set when the context has no extension. A role other than the
// three tested, "red" included, ends at red. Two roles map to palette entries of another name:
// "purple" gives fuchsia and "blue" gives indigo.
QColor roleColor(const QString& role, const QWidget* context) {
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(context);
    const ColorsExtension colors = extra != nullptr ? *extra : ColorsExtension::standard();
    if (role == u"orange") {
        return colors.orange;
    }
    if (role == u"purple") {
        return colors.fuchsia;
    }
    if (role == u"blue") {
        return colors.indigo;
    }
    return colors.red;
}

// Looks for a scope before asking for the texts, so a context without one yields null. Callers
// must test for that and use their English wording instead.
const AppLocalizations* textsOf(const QWidget* context) {
    return LocalizationScope::find(context) != nullptr ? &AppLocalizations::of(context) : nullptr;
}

}  // namespace

ErrorRecoveryDialog::ErrorRecoveryDialog(QString title, QString message, Options options, QWidget* parent)
    : ZunoModalDialog(parent) {
    setObjectName(QStringLiteral("errorRecoveryDialog"));
    setWindowTitle(title);
    setDismissible(false);
    const AppLocalizations* texts = textsOf(parent);

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // The title is both the visible heading and the key for the icon. The role is kept as a name
    // in m_iconRole, not as a colour, so applyTheme() can resolve it against the current theme.
    const auto [glyph, role] = iconFor(title);
    m_iconRole = role;
    auto* icon = ZunoSVGIcon::passive(glyph, kIconSize, m_card);
    icon->setObjectName(QStringLiteral("dialogIcon"));
    icon->setProperty("iconRole", role);
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    m_title = new QLabel(title, m_card);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto* messageLabel = new QLabel(message, m_card);
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setWordWrap(true);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(messageLabel);
    m_bodyLabels.append(messageLabel);

    // An empty list counts as no list. m_stepsHeading then stays null, which applyTheme() checks
    // before styling it.
    if (options.recoverySteps && !options.recoverySteps->isEmpty()) {
        column->addSpacing(4);
        m_stepsHeading = new QLabel(
            texts != nullptr ? texts->errorRecoveryWhatToDo() : QStringLiteral("What you can do:"), m_card);
        m_stepsHeading->setTextFormat(Qt::PlainText);
        m_stepsHeading->setObjectName(QStringLiteral("dialogStepsHeading"));
        column->addWidget(m_stepsHeading);
        auto* steps = new QVBoxLayout;
        steps->setSpacing(4);
        column->addLayout(steps);
        for (qsizetype i = 0; i < options.recoverySteps->size(); ++i) {
            // The bullet stands in a column of its own, so a long step wraps under its own text.
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            // The space after the bullet is the only gap before the step, since the row's own
            // spacing is 0.
            auto* bullet = new QLabel(QStringLiteral("• "), m_card);
            bullet->setTextFormat(Qt::PlainText);
            row->addWidget(bullet, 0, Qt::AlignTop);
            auto* step = new QLabel(options.recoverySteps->at(i), m_card);
            step->setTextFormat(Qt::PlainText);
            step->setObjectName(QStringLiteral("dialogStep%1").arg(i));
            step->setWordWrap(true);
            row->addWidget(step, 1);
            steps->addLayout(row);
            m_bodyLabels.append(bullet);
            m_bodyLabels.append(step);
        }
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    column->addSpacing(4);
    column->addLayout(actions);
    // Takes a pointer to the text's getter, so the choice between the translation and the English
    // fallback is made in one place. The fallback is read as Latin-1 and must stay within it.
    const auto label = [texts](QString (AppLocalizations::*key)() const, const char* english) {
        return texts != nullptr ? (texts->*key)() : QString::fromLatin1(english);
    };
    addAction(QString::fromLatin1(kCancel), label(&AppLocalizations::cancel, "Cancel"), false);
    // Needs the flag and the callback together: with the flag alone the button would close the
    // dialog and do nothing else.
    if (options.showSettingsButton && options.onOpenSettings) {
        addAction(QString::fromLatin1(kOpenSettings),
                  label(&AppLocalizations::openSettingsButton, "Open Settings"), false);
    }
    if (options.showCleanupButton && options.onCleanupStorage) {
        addAction(QString::fromLatin1(kCleanUp), label(&AppLocalizations::cleanUpButton, "Clean Up"), false);
    }
    addAction(QString::fromLatin1(kTryAgain), label(&AppLocalizations::tryAgainButton, "Try Again"), true);
    // The order of the addAction() calls is the order on screen. With both optional actions the
    // row reads Cancel, Open Settings, Clean Up, Try Again, pushed to the right by the stretch.
    for (QWidget* button : m_buttons) {
        actions->addWidget(button);
    }
    // Comes last because it styles the title, the body labels and the heading, which must exist by
    // then.
    applyTheme();
}

// Creates the button and records it with its id; m_buttons and m_actionIds grow together, so one
// index means the same action in both. The id is captured by value because the press comes long
// after this call has returned. Placing the button in the row is left to the constructor.
void ErrorRecoveryDialog::addAction(const QString& id, const QString& text, bool emphasised) {
    QWidget* button = nullptr;
    if (emphasised) {
        ZunoButton::Options options;
        options.text = text;
        options.height = kButtonHeight;
        options.padding = QMargins(16, 0, 16, 0);
        options.onPressed = [this, id] { finish(id); };
        button = new ZunoButton(options, m_card);
    } else {
        button = new ZunoTextButton(
            text, [this, id] { finish(id); }, m_card);
    }
    button->setObjectName(id + QStringLiteral("Button"));
    m_buttons.append(button);
    m_actionIds.append(id);
}

QCoro::Task<> ErrorRecoveryDialog::show(QWidget* context, QString title, QString message,
                                        std::function<void()> onRetry, Options options) {
    // Copied before `options` is moved into the constructor call, as the moved-from object can't
    // be relied on to hold them after the wait.
    std::function<void()> onOpenSettings = options.onOpenSettings;
    std::function<void()> onCleanupStorage = options.onCleanupStorage;
    auto* dialog = new ErrorRecoveryDialog(std::move(title), std::move(message), std::move(options),
                                           overlayHost(context));
    const QString chosen = co_await Dialogs::show(context, dialog);
    // Cancel matches none of the branches, nor does any other result, so nothing runs. A callback
    // that was not given is skipped in the same way.
    if (chosen == QLatin1String(kOpenSettings) && onOpenSettings) {
        onOpenSettings();
    } else if (chosen == QLatin1String(kCleanUp) && onCleanupStorage) {
        onCleanupStorage();
    } else if (chosen == QLatin1String(kTryAgain) && onRetry) {
        onRetry();
    }
}

// Compares the whole title, so "Storage Issue" gets the storage glyph in red, while "Storage
// issue!" or a translated title falls through to the general error glyph. Changing the wording of
// a title at a caller changes its icon too.
std::pair<ZunoGlyph, QString> ErrorRecoveryDialog::iconFor(const QString& title) {
    const QString key = title.toLower();
    if (key == u"permission required") {
        return {ZunoGlyph::shield, QStringLiteral("orange")};
    }
    if (key == u"storage issue") {
        return {ZunoGlyph::storage, QStringLiteral("red")};
    }
    if (key == u"hardware issue") {
        return {ZunoGlyph::memory, QStringLiteral("purple")};
    }
    if (key == u"connection issue") {
        return {ZunoGlyph::wifiOff, QStringLiteral("blue")};
    }
    return {ZunoGlyph::errorOutline, QStringLiteral("red")};
}

void ErrorRecoveryDialog::resizeEvent(QResizeEvent* event) {
    ZunoModalDialog::resizeEvent(event);
    // The fixed width gives the wrapping labels a definite line length. A dialog 400 wide gets a
    // card of 400 - 24 = 376; from 464 on the card stays at 440.
    m_card->setFixedWidth(qMin(kMaxCardWidth, event->size().width() - 2 * kWindowMargin));
}

void ErrorRecoveryDialog::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    // The icon has no member of its own and is found by the object name given in the constructor,
    // so the two names must stay the same.
    if (auto* icon = m_card->findChild<ZunoSVGIcon*>(QStringLiteral("dialogIcon"))) {
        icon->setColor(roleColor(m_iconRole, this));
    }
    styleLabel(m_title, ZunoContextExtension::font(this, texts.headlineSmall), colors.onSurface);
    for (QLabel* label : m_bodyLabels) {
        styleLabel(label, ZunoContextExtension::font(this, texts.bodyMedium), colors.onSurface);
    }
    if (m_stepsHeading != nullptr) {
        styleLabel(m_stepsHeading,
                   ZunoContextExtension::font(this, texts.bodyMedium.withWeight(QFont::DemiBold)),
                   colors.onSurface);
    }
    update();
}
