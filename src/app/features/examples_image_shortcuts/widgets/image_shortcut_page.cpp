/*
 * Builds and paints the frame shared by the shortcut sheets, while subclasses supply the inputs
 * and the generate step. The constructor creates the widgets once and leaves an inner layout for
 * addInput to fill; applyTheme sets the fonts, the colours and the localized texts. Whether the
 * texts include a headline decides the form: without one, the workflow label, the headline and the
 * generate button are not created and their pointers stay null. showPage opens a page as a sheet
 * and awaits the record that finishWith closes it with.
 */
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include "features/examples_image_shortcuts/widgets/example_images_row.h"
#include "features/examples_image_shortcuts/widgets/generate_button.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kShortcutPagePadding = 16;
// Larger than any window: the sheet gives the page the most height it gives a sheet.
constexpr int kShortcutPageWantedHeight = 100'000;

}  // namespace

ImageShortcutPage::ImageShortcutPage(const QString& objectName, Texts texts, QStringList examples,
                                     QWidget* parent)
    : ZunoWidget(parent), m_texts(texts) {
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("shortcutSheetTitle"));
    // The close icon hands back an invalid QVariant, which showNew turns into no record.
    m_appBar = new ZunoMobileAppBar(
        m_title, [this] { finishWith(QVariant()); }, {}, ZunoGlyph::close, this);
    column->addWidget(m_appBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("shortcutSheetScroll"));
    // The body follows the width of the viewport, so the wrapped labels break to it and no
    // sideways scrolling is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("shortcutSheetBody"));
    body->setAutoFillBackground(false);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(kShortcutPagePadding, 8, kShortcutPagePadding, 24);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(new ExampleImagesRow(std::move(examples), kExampleHeight, body));
    bodyColumn->addSpacing(20);
    if (m_texts.headline) {
        m_workflow = new QLabel(QStringLiteral("WORKFLOW"), body);
        m_workflow->setTextFormat(Qt::PlainText);
        m_workflow->setObjectName(QStringLiteral("shortcutWorkflowLabel"));
        bodyColumn->addWidget(m_workflow);
        bodyColumn->addSpacing(6);
        m_headline = new QLabel(body);
        m_headline->setTextFormat(Qt::PlainText);
        m_headline->setObjectName(QStringLiteral("shortcutHeadline"));
        m_headline->setWordWrap(true);
        bodyColumn->addWidget(m_headline);
        bodyColumn->addSpacing(8);
    }
    m_description = new QLabel(body);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setObjectName(QStringLiteral("shortcutDescription"));
    m_description->setWordWrap(true);
    bodyColumn->addWidget(m_description);
    bodyColumn->addSpacing(24);
    // The inputs get a layout of their own, so a subclass can add them after this constructor has
    // run and they still land between the description and the generate button.
    m_inputs = new QVBoxLayout;
    m_inputs->setSpacing(24);
    bodyColumn->addLayout(m_inputs);
    if (m_texts.headline) {
        bodyColumn->addSpacing(28);
        // The lambda puts off the pure virtual generate() until a press; called directly here, it
        // would run before the subclass exists.
        m_generate = new GenerateButton([this] { generate(); }, body);
        bodyColumn->addWidget(m_generate);
    }
    // Takes the spare height when the content is shorter than the viewport, which keeps the
    // widgets together at the top.
    bodyColumn->addStretch(1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    // Inside a constructor this runs ImageShortcutPage's own applyTheme, even when a subclass
    // overrides it.
    applyTheme();
}

QSize ImageShortcutPage::sizeHint() const {
    return {ZunoWidget::sizeHint().width(), kShortcutPageWantedHeight};
}

void ImageShortcutPage::addInput(QWidget* input) {
    m_inputs->addWidget(input);
}

// Needs a page with a headline, because m_generate is null on a plain one. follow() gets here only
// for states that have canGenerate().
void ImageShortcutPage::setCanGenerate(bool canGenerate) {
    m_generate->setButtonEnabled(canGenerate);
}

void ImageShortcutPage::finishWith(const QVariant& record) {
    Sheets::finish(this, record);
}

// An empty message is as silent as none: pickIllustrationStyle stores an empty one after each
// image it takes.
void ImageShortcutPage::showErrorToast(const std::optional<QString>& message) {
    if (message && !message->isEmpty()) {
        GlobalMessageService::show(MessageType::error, *message);
    }
}

// The task is taken by value, so this coroutine keeps it alive while it waits. An exception from
// the pick passes on to whoever awaits this, without a toast.
QCoro::Task<> ImageShortcutPage::toastRefusal(QCoro::Task<std::optional<QString>> pick) {
    showErrorToast(co_await std::move(pick));
}

QCoro::Task<QVariant> ImageShortcutPage::showPage(QWidget* context, ImageShortcutPage* page) {
    ZunoBottomSheet::Options options;
    options.objectName = page->objectName() + QStringLiteral("Sheet");
    // paintEvent draws the panel itself, so the sheet must not put a background behind its round
    // corners.
    options.transparent = true;
    options.dragHandle = page->appBar();
    co_return co_await Sheets::show(context, page, std::move(options));
}

void ImageShortcutPage::applyTheme() {
    // m_description is the last label the constructor creates, so once it is set the title and any
    // headline exist too.
    if (m_description == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.titleLarge);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setText(m_texts.title(texts));
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    // The workflow label is created together with the headline, so this one check covers both.
    if (m_headline != nullptr) {
        QFont workflowFont = ZunoContextExtension::font(this, theme.textTheme.labelSmall);
        workflowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        workflowFont.setWeight(QFont::DemiBold);
        m_workflow->setFont(workflowFont);
        setLabelTextColor(m_workflow, theme.colorScheme.primary);
        QFont headlineFont = ZunoContextExtension::font(this, theme.textTheme.headlineMedium);
        headlineFont.setWeight(QFont::Bold);
        m_headline->setFont(headlineFont);
        m_headline->setText(m_texts.headline(texts));
        setLabelTextColor(m_headline, theme.colorScheme.onSurface);
    }
    m_description->setFont(ZunoContextExtension::font(
        this, m_headline != nullptr ? theme.textTheme.bodyMedium : theme.textTheme.bodyLarge));
    m_description->setText(m_texts.description(texts));
    setLabelTextColor(m_description, theme.colorScheme.onSurfaceVariant);
    update();
}

void ImageShortcutPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(rect());
    QPainterPath shape;
    // The two shapes overlap, and the default odd-even rule would leave the overlap unfilled. In a
    // panel 600 high the plain rectangle runs from 16 down to 600 and squares off the bottom
    // corners.
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(panel, kRadius, kRadius);
    // Only the top corners are round: the bottom ones sit on the window's edge.
    shape.addRect(panel.adjusted(0, kRadius, 0, 0));
    painter.fillPath(shape.simplified(), ZunoContextExtension::colorScheme(this).surface);
}
