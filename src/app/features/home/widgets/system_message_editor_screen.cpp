/*
 * Edits a text held in the field and writes it to the cubit only on Done, so Clear and the back
 * control leave the saved message as it is. Two texts are therefore in play: the field's, and the
 * saved one in the cubit's state, which alone drives the status line. A change there goes through
 * renderStatus, which updates m_hasSavedMessage and then calls applyTheme; that in turn calls
 * applyTexts and sets fonts and colours. The page paints its own background and the info box's
 * frame beneath the child widgets.
 */
#include "features/home/widgets/system_message_editor_screen.h"

#include "features/home/cubit/home_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kEditorPadding = 16;
constexpr double kEditorBoxRadius = 12;

}  // namespace

/// A text action of the app bar: its caption in the action's colour, acting on a click.
class SystemMessageEditorScreen::TextAction : public QLabel {
public:
    TextAction(const QString& objectName, std::function<void()> onPressed, QWidget* parent)
        : QLabel(parent), m_onPressed(std::move(onPressed)) {
        setTextFormat(Qt::PlainText);
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setContentsMargins(10, 6, 10, 6);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on a release inside the label, so moving the pointer off before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onPressed) {
            m_onPressed();
        }
    }

private:
    std::function<void()> m_onPressed;
};

namespace {}  // namespace

SystemMessageEditorScreen::SystemMessageEditorScreen(std::shared_ptr<HomeCubit> cubit,
                                                     std::optional<QString> initialText, QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)) {
    setObjectName(QStringLiteral("systemMessageEditorScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("systemMessageTitle"));
    m_clear = new TextAction(
        QStringLiteral("systemMessageClear"), [this] { clearMessage(); }, this);
    m_done = new TextAction(
        QStringLiteral("systemMessageDone"), [this] { saveAndClose(); }, this);
    auto* bar = new ZunoMobileAppBar(
        m_title,
        [this] {
            HapticUtils::lightFeedback();
            close();
        },
        {m_clear, m_done}, ZunoGlyph::back, this);
    bar->setObjectName(QStringLiteral("systemMessageAppBar"));
    column->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(kEditorPadding, kEditorPadding, kEditorPadding, kEditorPadding);
    body->setSpacing(12);
    m_infoBox = new QWidget(this);
    m_infoBox->setObjectName(QStringLiteral("systemMessageInfo"));
    auto* info = new QHBoxLayout(m_infoBox);
    info->setContentsMargins(12, 12, 12, 12);
    info->setSpacing(10);
    ZunoSVGIcon::Options infoIcon;
    infoIcon.size = 20;
    infoIcon.glyph = ZunoGlyph::info;
    m_infoIcon = new ZunoSVGIcon(infoIcon, m_infoBox);
    info->addWidget(m_infoIcon, 0, Qt::AlignTop);
    m_infoText = new QLabel(m_infoBox);
    m_infoText->setTextFormat(Qt::PlainText);
    m_infoText->setObjectName(QStringLiteral("systemMessageHint"));
    m_infoText->setWordWrap(true);
    info->addWidget(m_infoText, 1);
    body->addWidget(m_infoBox);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("systemMessageField"));
    m_field->setFrameShape(QFrame::NoFrame);
    // A given initial text wins even when it is empty; the saved message is read only if none was
    // given.
    m_field->setPlainText(initialText ? *initialText : m_cubit->systemMessage().value_or(QString()));
    m_field->moveCursor(QTextCursor::End);
    body->addWidget(m_field, 1);

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    ZunoSVGIcon::Options statusIcon;
    statusIcon.size = 16;
    m_statusIcon = new ZunoSVGIcon(statusIcon, this);
    m_statusIcon->setObjectName(QStringLiteral("systemMessageStatusIcon"));
    m_statusText = new QLabel(this);
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setObjectName(QStringLiteral("systemMessageStatus"));
    status->addWidget(m_statusIcon);
    status->addWidget(m_statusText);
    status->addStretch();
    body->addLayout(status);
    column->addLayout(body, 1);

    // Reacts only when a saved message appears or disappears: going from "a" to "b" leaves the
    // status alone, and blank text counts as none. With this page as context, the connection ends
    // with it even if the shared cubit lives on.
    connect(m_cubit.get(), &HomeCubit::stateChanged, this, [this] {
        const bool saved = !m_cubit->state().systemMessage.value_or(QString()).trimmed().isEmpty();
        if (saved != m_hasSavedMessage) {
            renderStatus();
        }
    });
    // Needs the widgets above, since it leads to applyTheme, which dereferences the labels, the
    // icons and the field.
    renderStatus();
    // After the first frame, so the field is on screen when it takes the keyboard.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
    applyTheme();
}

QString SystemMessageEditorScreen::text() const {
    // As typed, outer spaces included; saveAndClose trims its own copy.
    return m_field->toPlainText();
}

void SystemMessageEditorScreen::clearMessage() {
    HapticUtils::lightFeedback();
    // Leaves the cubit untouched: the saved message goes only if Done follows.
    m_field->clear();
}

void SystemMessageEditorScreen::saveAndClose() {
    HapticUtils::lightFeedback();
    const QString trimmed = m_field->toPlainText().trimmed();
    // "  hi " is stored as "hi", while spaces alone pass nullopt, which means no message.
    if (trimmed.isEmpty()) {
        m_cubit->setSystemMessage(std::nullopt);
        GlobalMessageService::show(MessageType::success, AppLocalizations::of(this).systemMessageCleared());
    } else {
        m_cubit->setSystemMessage(trimmed);
    }
    // Last, because the lookup of the localizations above starts from this page while it is still
    // in place.
    close();
}

void SystemMessageEditorScreen::close() {
    // Without a router above the page the call does nothing.
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->pop();
    }
}

void SystemMessageEditorScreen::renderStatus() {
    // Set before applyTheme, which picks the status text and colour from it. Using the same blank
    // test as the stateChanged handler keeps the two from disagreeing.
    m_hasSavedMessage = !m_cubit->state().systemMessage.value_or(QString()).trimmed().isEmpty();
    m_statusIcon->setGlyph(m_hasSavedMessage ? ZunoGlyph::success : ZunoGlyph::info);
    applyTheme();
}

void SystemMessageEditorScreen::applyTexts() {
    // The texts come from the scope above, which the page has only once it is placed in the window.
    const LocalizationScope* scope = LocalizationScope::find(this);
    if (scope == nullptr) {
        // The labels keep their present texts until the next applyTheme tries again.
        return;
    }
    const AppLocalizations& texts = scope->localizations();
    m_title->setText(texts.systemMessageTitle());
    m_clear->setText(texts.clear());
    m_done->setText(texts.done());
    m_infoText->setText(texts.systemMessageHint());
    m_field->setPlaceholderText(texts.systemMessagePlaceholder());
    m_statusText->setText(m_hasSavedMessage ? texts.addSystemMessage()
                                            : QStringLiteral("No system message set"));
}

void SystemMessageEditorScreen::applyTheme() {
    // Runs here so that a later theme pass also fills in texts that had no scope during
    // construction.
    applyTexts();
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, text.titleMedium.withWeight(600)));
    setLabelTextColor(m_title, colors.onSurface);
    const QFont action = ZunoContextExtension::font(this, text.labelLarge.withWeight(600));
    m_clear->setFont(action);
    setLabelTextColor(m_clear, colors.error);
    m_done->setFont(action);
    setLabelTextColor(m_done, colors.primary);
    m_infoIcon->setColor(colors.primary);
    m_infoText->setFont(ZunoContextExtension::font(this, text.bodySmall));
    setLabelTextColor(m_infoText, colors.onSurfaceVariant);
    m_field->setFont(ZunoContextExtension::font(this, text.bodyMedium));
    // The transparent base and the unfilled viewport let the background from paintEvent show
    // through the field.
    QPalette field = m_field->palette();
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, colors.onSurface);
    field.setColor(QPalette::PlaceholderText, withOpacity(colors.onSurfaceVariant, 0.6));
    m_field->setPalette(field);
    m_field->viewport()->setAutoFillBackground(false);
    // Icon and text share this colour: full primary with a saved message, a faded neutral without.
    const QColor statusColor = m_hasSavedMessage ? colors.primary : withOpacity(colors.onSurfaceVariant, 0.7);
    m_statusIcon->setColor(statusColor);
    m_statusText->setFont(ZunoContextExtension::font(this, text.labelMedium));
    setLabelTextColor(m_statusText, statusColor);
    update();
}

void SystemMessageEditorScreen::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    // The background goes first, as it covers the whole page and would hide the box.
    painter.fillRect(rect(), ZunoContextExtension::scaffoldBackgroundColor(this));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(colors.primary, 0.3), 1));
    painter.setBrush(withOpacity(colors.primary, 0.08));
    // m_infoBox is a direct child, so its geometry is in this page's coordinates. The inset of 0.5
    // centres the 1-pixel line on pixels: a left edge at 16 puts the stroke from 16 to 17.
    const QRectF box = QRectF(m_infoBox->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, kEditorBoxRadius, kEditorBoxRadius);
}
