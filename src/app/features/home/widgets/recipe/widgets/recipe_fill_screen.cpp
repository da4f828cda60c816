/*
 * Builds the page on which a recipe's blanks are filled, a picture is asked for and the result is
 * published, shared or deleted. Data runs in a circle: taps and dialogs call the recipe holder,
 * its stateChanged signal leads to render, and render brings the widgets in line with the new
 * state, rebuilding the sentence and the hashtags just when they differ from what was last shown.
 * Steps that wait for files, dialogs or the network are coroutines. Those that go on working
 * afterwards watch the page through a QPointer or share ownership of a holder, since the page may
 * be gone by then.
 */
#include "features/home/widgets/recipe/widgets/recipe_fill_screen.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "core/services/file_picker.h"
#include "data/services/heic_decoder.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/attachments/attachment_options_portal.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/recipe/logic/recipe_cubit.h"
#include "features/home/widgets/recipe/widgets/coffee_loading_widget.h"
#include "features/home/widgets/recipe/widgets/sketch_screen.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/utils/offset_notifier.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/dot_background.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/recipe_ingredient_widget.h"
#include "shared/widgets/share_sheet.h"
#include "shared/widgets/wrap_layout.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_widget.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QBuffer>
#include <QColorDialog>
#include <QCoroFuture>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace {

constexpr int kPreviewHeight = 400;
constexpr double kPreviewRadius = 16;
constexpr int kSlotHeight = 40;
constexpr int kSentencePixelSize = 38;
constexpr int kColorPickerWidth = 300;
constexpr std::chrono::milliseconds kSnackBarDuration{4000};
// The dialogs answer with the id of the chosen action, and these ids are compared with that
// answer. The text on a button can change without touching the logic.
constexpr char kDeleteAction[] = "delete";
constexpr char kGotItAction[] = "gotIt";
constexpr QRgb kDefaultSlotColor = 0xFF2196F3;

bool isPictureSlot(IngredientType type) {
    return type == IngredientType::image || type == IngredientType::sketch;
}

// takeAt hands the item to the caller, and a layout item does not own its widget, so both are
// deleted here. Pointers kept elsewhere to these widgets dangle afterwards, which is why
// renderSentence empties m_imagePickers before it calls this.
void clearFlow(QLayout* flow) {
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QLabel* fillHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Headings can contain an ingredient's label, which is data; plain text keeps markup in it
    // from being interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A rounded panel of white at `fillAlpha` with a faint rim, as the dark page's panels are drawn.
void paintFaintPanel(QWidget* panel, int fillAlpha, int rimAlpha, double radius) {
    QPainter painter(panel);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, rimAlpha), 1));
    painter.setBrush(QColor(255, 255, 255, fillAlpha));
    // A pen one pixel wide is centred on its path. The inset of half a pixel puts the rim on whole
    // pixels and keeps its outer half from being cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(panel->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The dark page's text fields: a faint fill, a thin rim, white text.
constexpr char kFieldStyle[] =
    "QLineEdit { background: rgba(255, 255, 255, 20); border: 1px solid rgba(255, 255, 255, 51); "
    "border-radius: 8px; color: white; padding: 8px 10px; }"
    "QLineEdit:focus { border-color: rgba(255, 255, 255, 153); }";

// A pill of the topic and hashtag rows: outlined, and filled white while checked.
class RecipeChip : public QPushButton {
public:
    RecipeChip(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        setFont(font);
    }

    // The chip paints its own face, so its size follows from the text alone: 14 pixels of room on
    // either side and a fixed height of 32.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 28, 32}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(isChecked() ? QColor(Qt::white) : QColor(255, 255, 255, 77), 1));
        painter.setBrush(isChecked() ? QColor(Qt::white) : QColor(255, 255, 255, underMouse() ? 26 : 0));
        painter.drawRoundedRect(face, face.height() / 2, face.height() / 2);
        painter.setPen(isChecked() ? QColor(Qt::black) : QColor(Qt::white));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A rounded, faintly lit panel behind the sentence and its controls.
class SentenceCard : public QWidget {
public:
    explicit SentenceCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recipeSentenceCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override { paintFaintPanel(this, 15, 26, 20); }
};

// The image model's name and a chevron, full width; a press opens the catalogue.
class ModelBox : public QWidget {
public:
    ModelBox(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("recipeModelBox"));
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::ButtonDropDown, [this] { m_onTap(); });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 10, 8);
        m_name = new ElidedLabel(QString(), 1, this);
        m_name->setObjectName(QStringLiteral("recipeModelName"));
        row->addWidget(m_name, 1);
        ZunoSVGIcon::Options chevron;
        chevron.glyph = ZunoGlyph::arrowDown;
        chevron.size = 16;
        chevron.color = QColor(Qt::white);
        auto* icon = new ZunoSVGIcon(chevron, this);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
    }

    // Gives the screen the label, whose text renderModel changes when another model is selected.
    ElidedLabel* name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override { paintFaintPanel(this, 13, 51, 12); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on the release, and only inside the box, so a press can be taken back by dragging
        // off before letting go.
        if (rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
    ElidedLabel* m_name = nullptr;
};

// The PNG of the picture file at `path`, HEIC included; empty when the file holds no picture.
QByteArray pictureAsPng(const QString& path) {
    // pickPicture runs this function on a worker thread, so it must not touch widgets or pixmaps.
    // QImage may be used there.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source);
    // Photos often carry their rotation as metadata. Applying it on reading makes the pixels
    // themselves upright, so the PNG needs no such note.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) {
        // A picture that Qt's reader cannot read gets a second try from the same bytes. A
        // runtime_error from the decoder ends as an empty result, which pickPicture reports to the
        // user as a file that is not a picture.
        try {
            picture = HeicDecoder::decode(bytes);
        } catch (const std::runtime_error&) {
            return {};
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        return {};
    }
    return png;
}

QString hslLine(const QColor& color) {
    // hslHue gives -1 for greys, which have no hue, and that is shown as 0. A grey of 128, 128,
    // 128 reads 0°, 0% and 50%.
    return QStringLiteral("HSL  %1°  %2%  %3%")
        .arg(std::max(0, color.hslHue()))
        .arg(qRound(color.hslSaturationF() * 100))
        .arg(qRound(color.lightnessF() * 100));
}

// The colour dialog's body: Qt's picker and the HSL line, whose labels, read-outs and fields take the
// dialog's text colours rather than the window's.
class ColorPickerArea : public ZunoWidget {
public:
    using ZunoWidget::ZunoWidget;

protected:
    void applyTheme() override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        QPalette shown = palette();
        // Active and Inactive get the same colours, so the text does not change when the window
        // loses the focus. The Disabled group keeps what it had.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            shown.setColor(QPalette::Active, role, colors.onSurface);
            shown.setColor(QPalette::Inactive, role, colors.onSurface);
        }
        shown.setColor(QPalette::Base, colors.surface);
        shown.setColor(QPalette::Button, colors.surfaceVariant);
        setPalette(shown);
        ZunoWidget::applyTheme();
    }
};

// Qt's colour dialog as a 300-wide picker: its saturation and value area, hue and alpha, and the RGB, HSV
// and hex read-outs, without the wells of basic and custom colours that would not fit.
QColorDialog* embeddedColorPicker(const QColor& initial, QWidget* parent) {
    auto* picker = new QColorDialog(initial, parent);
    picker->setObjectName(QStringLiteral("recipeColorPicker"));
    // A QColorDialog is a window of its own by default. This flag makes it an ordinary child that
    // can sit in the layout of the surrounding dialog.
    picker->setWindowFlags(Qt::Widget);
    // The surrounding dialog brings its own button, so Qt's are left out. A native dialog could
    // not be embedded and would offer no child widgets for the loop below to hide.
    picker->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons |
                       QColorDialog::DontUseNativeDialog);
    for (QWidget* child : picker->findChildren<QWidget*>()) {
        // The wells are private classes of Qt, so they are recognised by class name; comparing the
        // end of the name lets a namespace in front of it pass. Their headings are plain labels
        // and are found by a word in their text. This ties the loop to Qt's internals, so look at
        // the picker again after a Qt upgrade.
        const QByteArray kind = child->metaObject()->className();
        if (kind.endsWith("QWellArray") || kind == "QPushButton") {
            child->hide();
        } else if (const auto* label = qobject_cast<QLabel*>(child);
                   label && (label->text().contains(QStringLiteral("Basic")) ||
                             label->text().contains(QStringLiteral("Custom")))) {
            child->hide();
        }
    }
    picker->setMinimumWidth(kColorPickerWidth);
    return picker;
}

}  // namespace

RecipeFillScreen::RecipeFillScreen(std::shared_ptr<RecipeCubit> cubit, std::shared_ptr<HomeCubit> home,
                                   std::function<void(Recipe)> onGenerate, std::function<void()> onBack,
                                   Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_home(std::move(home)),
      m_onGenerate(std::move(onGenerate)),
      m_clock(clock) {
    setObjectName(QStringLiteral("recipeFillScreen"));
    // The home holder may be null. The page then has no model box and follows no model changes,
    // and m_modelName is not set, so renderModel must not be called.
    if (m_home) {
        m_home->recipeImageModel();
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("FILL IN THE BLANKS"), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("recipeStepTitle"));
    column->addWidget(new ZunoMobileAppBar(title, std::move(onBack), {}, ZunoGlyph::back, this));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 8, 20, 20);
    body->setSpacing(16);

    auto* card = new SentenceCard(content);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(14);
    m_sentence = new QWidget(card);
    m_sentence->setObjectName(QStringLiteral("recipeSentence"));
    new WrapLayout(6, 8, m_sentence);
    cardColumn->addWidget(m_sentence);
    ZunoButton::Options generate;
    generate.text = QStringLiteral("Generate");
    // Inside this constructor the local options object hides the method of the same name, hence
    // the explicit this.
    generate.onPressed = [this] { this->generate(); };
    // Always enabled: a second press while a run goes on starts another run.
    auto* generateButton = new ZunoButton(generate, card);
    generateButton->setObjectName(QStringLiteral("recipeGenerateButton"));
    cardColumn->addWidget(generateButton);
    if (m_home) {
        auto* model = new ModelBox([this] { detach(pickModel()); }, card);
        m_modelName = model->name();
        cardColumn->addWidget(model);
    }
    body->addWidget(card);

    auto* advancedToggle = new QToolButton(content);
    advancedToggle->setObjectName(QStringLiteral("recipeAdvancedToggle"));
    advancedToggle->setText(QStringLiteral("Advanced Options"));
    advancedToggle->setCheckable(true);
    advancedToggle->setAutoRaise(true);
    advancedToggle->setArrowType(Qt::RightArrow);
    advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advancedToggle->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; color: white; padding: 4px 0; }"));
    body->addWidget(advancedToggle, 0, Qt::AlignLeft);
    m_advanced = new QWidget(content);
    m_advanced->setObjectName(QStringLiteral("recipeAdvancedOptions"));
    m_advanced->setVisible(false);
    // Visibility and arrow follow the button's checked state alone. The section starts hidden and
    // the button unchecked, so the two agree from the beginning.
    connect(advancedToggle, &QToolButton::toggled, m_advanced, [this, advancedToggle](bool open) {
        advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_advanced->setVisible(open);
    });
    auto* advanced = new QVBoxLayout(m_advanced);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->addWidget(fillHeading(QStringLiteral("TOPICS"), m_advanced));
    auto* topics = new QWidget(m_advanced);
    auto* topicFlow = new WrapLayout(6, 6, topics);
    for (const DiscoveryCategory category : discoveryCategories()) {
        auto* chip = new RecipeChip(discoveryCategoryLabel(category), topics);
        chip->setObjectName(QStringLiteral("recipeTopic_") + discoveryCategoryLabel(category));
        chip->setCheckable(true);
        // Listens to clicked, not toggled: render calls setChecked on these chips, which emits
        // toggled but not clicked. With toggled, showing the state would write it back to the
        // holder.
        connect(chip, &QPushButton::clicked, this, [this, category](bool selected) {
            QList<DiscoveryCategory> chosen = m_cubit->state().topics;
            // Removing before appending keeps a topic from being listed twice, even if the chip
            // and the state had come to differ. A newly chosen topic goes to the end.
            chosen.removeAll(category);
            if (selected) {
                chosen.append(category);
            }
            m_cubit->updateTopics(std::move(chosen));
        });
        topicFlow->addWidget(chip);
        // render finds a chip's category by its index, so this list has to keep the order of
        // discoveryCategories, with one chip for each entry.
        m_topicChips.append(chip);
    }
    advanced->addWidget(topics);
    advanced->addWidget(fillHeading(QStringLiteral("HASHTAGS"), m_advanced));
    m_hashtagChips = new QWidget(m_advanced);
    new WrapLayout(6, 6, m_hashtagChips);
    advanced->addWidget(m_hashtagChips);
    auto* hashtagRow = new QHBoxLayout;
    m_hashtagField = new QLineEdit(m_advanced);
    m_hashtagField->setObjectName(QStringLiteral("recipeHashtagField"));
    m_hashtagField->setPlaceholderText(QStringLiteral("Add hashtag..."));
    m_hashtagField->setStyleSheet(QString::fromLatin1(kFieldStyle));
    connect(m_hashtagField, &QLineEdit::returnPressed, this, &RecipeFillScreen::addHashtag);
    hashtagRow->addWidget(m_hashtagField, 1);
    auto* add = new RecipeChip(QStringLiteral("+"), m_advanced);
    add->setObjectName(QStringLiteral("recipeHashtagAdd"));
    add->setAccessibleName(QStringLiteral("Add hashtag"));
    connect(add, &QPushButton::clicked, this, &RecipeFillScreen::addHashtag);
    hashtagRow->addWidget(add);
    advanced->addLayout(hashtagRow);
    body->addWidget(m_advanced);

    // Holds the five faces of the preview, of which one shows at a time: hint, coffee, loading,
    // picture and error. renderPreview and showPicture do the switching. The height is fixed, so a
    // change of face does not shift the page.
    m_preview = new QStackedWidget(content);
    m_preview->setObjectName(QStringLiteral("recipePreview"));
    m_preview->setFixedHeight(kPreviewHeight);
    m_preview->setStyleSheet(
        QStringLiteral("#recipePreviewHint { background: #1A1A1A; border-radius: 16px; "
                       "color: white; padding: 24px; }"));
    m_previewHint = new QLabel(
        QStringLiteral(
            "Fill in the blanks above, then tap Generate. At least one image or sketch should be provided."),
        m_preview);
    m_previewHint->setTextFormat(Qt::PlainText);
    m_previewHint->setObjectName(QStringLiteral("recipePreviewHint"));
    m_previewHint->setAlignment(Qt::AlignCenter);
    m_previewHint->setWordWrap(true);
    m_preview->addWidget(m_previewHint);
    m_coffee = new CoffeeLoadingWidget(m_preview, m_clock);
    m_preview->addWidget(m_coffee);
    m_previewLoading = new QWidget(m_preview);
    (new QVBoxLayout(m_previewLoading))
        ->addWidget(new ZunoLoading(std::nullopt, m_previewLoading), 0, Qt::AlignCenter);
    m_preview->addWidget(m_previewLoading);
    m_previewPicture = new QLabel(m_preview);
    m_previewPicture->setTextFormat(Qt::PlainText);
    m_previewPicture->setObjectName(QStringLiteral("recipePreviewPicture"));
    m_preview->addWidget(m_previewPicture);
    m_previewError = new QWidget(m_preview);
    m_previewError->setObjectName(QStringLiteral("recipePreviewError"));
    ZunoSVGIcon::Options errorIcon;
    errorIcon.glyph = ZunoGlyph::error;
    errorIcon.size = 40;
    // Built from an RGB value, for which QColor ignores the alpha byte, so the icon is opaque
    // although the number has no alpha part.
    errorIcon.color = QColor(0xF44336);
    (new QVBoxLayout(m_previewError))
        ->addWidget(new ZunoSVGIcon(errorIcon, m_previewError), 0, Qt::AlignCenter);
    m_preview->addWidget(m_previewError);
    body->addWidget(m_preview);
    body->addStretch(1);
    scroll->setWidget(content);
    // The scroll area fills what it is given; the dots must show through.
    content->setAutoFillBackground(false);

    // The dots travel with the page's own scrolling.
    m_scrollShift = new OffsetNotifier({}, this);
    // Scrolling down by 120 pixels moves the content up by 120, so the dots get a shift of (0,
    // -120).
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int offset) { m_scrollShift->setValue(QPointF(0, -offset)); });
    DotBackground::Options dots;
    dots.child = scroll;
    dots.shift = m_scrollShift;
    column->addWidget(new DotBackground(dots, this), 1);

    m_resultBar = new QWidget(this);
    m_resultBar->setObjectName(QStringLiteral("recipeResultBar"));
    auto* bar = new QHBoxLayout(m_resultBar);
    bar->setContentsMargins(20, 8, 20, 16);
    bar->setSpacing(8);
    ZunoIconButton::Options remove;
    remove.icon = ZunoGlyph::deleteOutline;
    remove.iconColor = QColor(Qt::white);
    remove.onPressed = [this] { confirmDelete(); };
    auto* removeButton = new ZunoIconButton(remove, m_resultBar);
    removeButton->setObjectName(QStringLiteral("recipeDeleteButton"));
    removeButton->setAccessibleName(QStringLiteral("Delete"));
    removeButton->setToolTip(QStringLiteral("Delete"));
    bar->addWidget(removeButton);
    ZunoIconButton::Options shareOptions;
    shareOptions.icon = ZunoGlyph::share;
    shareOptions.iconColor = QColor(Qt::white);
    shareOptions.onPressed = [this] { detach(share()); };
    auto* shareButton = new ZunoIconButton(shareOptions, m_resultBar);
    shareButton->setObjectName(QStringLiteral("recipeShareButton"));
    shareButton->setAccessibleName(QStringLiteral("Share"));
    shareButton->setToolTip(QStringLiteral("Share"));
    bar->addWidget(shareButton);
    ZunoButton::Options publish;
    publish.text = QStringLiteral("Publish Recipe 🍪");
    publish.color = QColor(Qt::white);
    publish.onPressed = [this] {
        // The holder is passed as a parameter and not captured. Parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone at the end of
        // this statement, long before publishing ends. The copied pointer also keeps the holder
        // alive if the page is closed meanwhile.
        detach([](std::shared_ptr<RecipeCubit> holder) -> QCoro::Task<> {
            co_await holder->publishPost();
        }(m_cubit));
    };
    m_publish = new ZunoButton(publish, m_resultBar);
    m_publish->setObjectName(QStringLiteral("recipePublishButton"));
    bar->addWidget(m_publish, 1);
    // Added below the scrolling part, so its buttons stay in view however far the page is
    // scrolled. render shows it while there is a generated picture.
    column->addWidget(m_resultBar);

    // Comes after the widgets are built, because render uses the chips, the preview, the publish
    // button and the result bar without checking them for null.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(m_cubit->state()); });
    if (m_home) {
        connect(m_home.get(), &CubitBase::stateChanged, this, &RecipeFillScreen::renderModel);
        renderModel();
    }
    // The signal reports later changes, so the state that the holder already has must be shown
    // once by hand.
    render(m_cubit->state());
}

RecipeFillScreen::~RecipeFillScreen() = default;

// Returns the message that stops a run, or nothing when the recipe is ready. Blank slots are
// checked first, so in the second check a picture slot is known to have a value and its type is
// enough. A recipe without slots passes the loop and is refused for the missing picture, as
// none_of is true for an empty list.
std::optional<QString> RecipeFillScreen::generateRefusal(const Recipe& recipe) {
    const QList<Ingredient> ingredients = recipe.ingredients();
    for (const Ingredient& ingredient : ingredients) {
        // Text and number slots are filled with strings, so an empty string counts as blank as
        // well as an unset value. A string of spaces counts as filled.
        if (ingredient.value.isNull() ||
            (ingredient.value.typeId() == QMetaType::QString && ingredient.value.toString().isEmpty())) {
            return QStringLiteral("Please fill in all ingredients");
        }
    }
    if (std::none_of(ingredients.begin(), ingredients.end(),
                     [](const Ingredient& ingredient) { return isPictureSlot(ingredient.type); })) {
        return QStringLiteral("Please add at least one image or sketch");
    }
    return std::nullopt;
}

std::optional<QString> RecipeFillScreen::hashtagToAdd(const QString& field, const QStringList& tags) {
    // Hash signs go first, so a field of blanks and hash signs gives nothing.
    const QString tag = QString(field).remove(u'#').trimmed();
    if (tag.isEmpty() || tags.contains(tag)) {
        return std::nullopt;
    }
    return tag;
}

void RecipeFillScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The sketch pad lies over the page outside its layout, so nothing else makes it follow the
    // page's size.
    if (m_sketchPad) {
        m_sketchPad->setGeometry(rect());
    }
}

// Runs on each state change of the holder, so it has to be cheap and repeatable. The sentence and
// the hashtags are compared with what was last shown, because rebuilding them deletes their
// widgets and makes new ones.
void RecipeFillScreen::render(const RecipeState& state) {
    // A state without a recipe leaves the sentence as it is.
    if (state.recipe && state.recipe != m_shownRecipe) {
        renderSentence(*state.recipe);
        m_shownRecipe = state.recipe;
    }
    for (qsizetype index = 0; index < m_topicChips.size(); ++index) {
        m_topicChips.at(index)->setChecked(state.topics.contains(discoveryCategories().at(index)));
    }
    if (state.hashtags != m_shownHashtags) {
        renderHashtags(state.hashtags);
        m_shownHashtags = state.hashtags;
    }
    renderPreview(state);
    // A second run would make a second post.
    m_publish->setButtonEnabled(state.publishStatus != RecipePublishStatus::loading);
    m_resultBar->setVisible(state.generatedImageUrl.has_value());
    // The pad opens when the id changes to a slot. A change to none is remembered too; without
    // that, tapping the same slot a second time would look like no change and the pad would stay
    // closed. Taking the pad away is the work of its own callbacks in showSketchPad.
    if (state.sketchingIngredientId != m_shownSketchingId) {
        m_shownSketchingId = state.sketchingIngredientId;
        if (state.sketchingIngredientId) {
            showSketchPad(*state.sketchingIngredientId);
        }
    }
}

void RecipeFillScreen::renderSentence(const Recipe& recipe) {
    QLayout* flow = m_sentence->layout();
    // The map holds plain pointers to portals that the next line deletes, so it is emptied first.
    m_imagePickers.clear();
    clearFlow(flow);
    QFont words;
    words.setFamilies({QStringLiteral("Lexend")});
    words.setPixelSize(kSentencePixelSize);
    words.setBold(true);
    for (const RecipePart& part : recipe.parts) {
        if (const auto* text = std::get_if<TextPart>(&part)) {
            // One label for a word lets the flow wrap between words, with slots in between like
            // words. Runs of blanks give no empty labels: "Mix  a " becomes "Mix" and "a", and the
            // layout provides the spacing.
            for (const QString& word : text->text.split(u' ', Qt::SkipEmptyParts)) {
                auto* label = new QLabel(word, m_sentence);
                label->setTextFormat(Qt::PlainText);
                label->setFont(words);
                flow->addWidget(label);
                flow->setAlignment(label, Qt::AlignVCenter);
            }
            continue;
        }
        const Ingredient& ingredient = std::get<IngredientPart>(part).ingredient;
        // The tap handler keeps its own copy of the ingredient, as the recipe passed in does not
        // outlive this call for certain. The copy stays current because a changed recipe rebuilds
        // the slots.
        auto* slot = new RecipeIngredientWidget(
            ingredient, [this, ingredient] { handleIngredientTap(ingredient); }, false, kSlotHeight);
        if (ingredient.type != IngredientType::image) {
            slot->setParent(m_sentence);
            flow->addWidget(slot);
            flow->setAlignment(slot, Qt::AlignVCenter);
            continue;
        }
        // An image slot is wrapped in a portal that can open the menu of picture sources beside
        // it, so the portal goes into the flow instead of the slot.
        AttachmentOptionsPortal::Options menu;
        menu.child = slot;
        // Filling another slot rebuilds the sentence too. Taking the flag from
        // m_activeImagePickerId keeps an open menu open in the new portal.
        menu.isVisible = m_activeImagePickerId == ingredient.id;
        menu.callbacks.onSelectFiles = [this, id = ingredient.id] {
            detach(pickPicture(id, FilePicker::Kind::anyFile));
        };
        menu.callbacks.onSelectImages = [this, id = ingredient.id] {
            detach(pickPicture(id, FilePicker::Kind::images));
        };
        menu.callbacks.onDismiss = [this] { closeImagePicker(); };
        auto* portal = new AttachmentOptionsPortal(std::move(menu), m_clock, m_sentence);
        portal->setObjectName(QStringLiteral("recipeImagePicker_") + ingredient.id);
        m_imagePickers.insert(ingredient.id, portal);
        flow->addWidget(portal);
        flow->setAlignment(portal, Qt::AlignVCenter);
    }
}

// Image, colour and text slots open their input from here. A sketch slot goes through the holder
// instead: startSketching changes the state, and render opens the pad when it sees the new id.
// Number slots share the text input and so store what was typed as a string, unchecked.
void RecipeFillScreen::handleIngredientTap(const Ingredient& ingredient) {
    switch (ingredient.type) {
        case IngredientType::image:
            toggleImagePicker(ingredient.id);
            break;
        case IngredientType::sketch:
            m_cubit->startSketching(ingredient.id);
            break;
        case IngredientType::color:
            showColorPicker(ingredient);
            break;
        case IngredientType::text:
        case IngredientType::number:
            showTextInput(ingredient);
            break;
    }
}

void RecipeFillScreen::toggleImagePicker(const QString& ingredientId) {
    // At most one menu is open. A tap on slot A opens A, a tap on B then closes A and opens B, and
    // another tap on B leaves none open.
    m_activeImagePickerId =
        m_activeImagePickerId == ingredientId ? std::nullopt : std::optional<QString>(ingredientId);
    for (auto it = m_imagePickers.cbegin(); it != m_imagePickers.cend(); ++it) {
        // Comparing a key with an empty optional gives false, so when no slot is active the loop
        // closes all the menus.
        it.value()->setVisibleFlag(it.key() == m_activeImagePickerId);
    }
}

void RecipeFillScreen::closeImagePicker() {
    m_activeImagePickerId.reset();
    for (AttachmentOptionsPortal* portal : std::as_const(m_imagePickers)) {
        portal->setVisibleFlag(false);
    }
}

void RecipeFillScreen::renderHashtags(const QStringList& hashtags) {
    QLayout* flow = m_hashtagChips->layout();
    clearFlow(flow);
    for (const QString& tag : hashtags) {
        auto* chip = new RecipeChip(u'#' + tag + QStringLiteral("  ✕"), m_hashtagChips);
        chip->setObjectName(QStringLiteral("recipeHashtag_") + tag);
        // A click removes the tag from a copy of the holder's list and hands the copy back; the
        // chip itself goes when render sees the changed list. The tag is captured by value because
        // the loop's reference ends with this call.
        connect(chip, &QPushButton::clicked, this, [this, tag] {
            QStringList kept = m_cubit->state().hashtags;
            kept.removeAll(tag);
            m_cubit->updateHashtags(std::move(kept));
        });
        flow->addWidget(chip);
    }
}

void RecipeFillScreen::renderModel() {
    const std::optional<OpenRouterModelModel>& model = m_home->state().selectedImageModel;
    // Falls back from the name to the id, and to an empty text when the model has neither.
    m_modelName->setFullText(model ? model->name.value_or(model->id.value_or(QString()))
                                   : QStringLiteral("Select Model"));
}

void RecipeFillScreen::renderPreview(const RecipeState& state) {
    // Forgetting the address does two things: the same address is loaded afresh after a new run,
    // and a download still on its way no longer matches and is dropped when it arrives.
    if (state.status == RecipeStatus::generating || !state.generatedImageUrl) {
        m_previewUrl.clear();
    }
    if (state.status == RecipeStatus::generating) {
        m_preview->setCurrentWidget(m_coffee);
        return;
    }
    if (!state.generatedImageUrl) {
        m_preview->setCurrentWidget(m_previewHint);
        return;
    }
    const QString url = *state.generatedImageUrl;
    // Unrelated changes, such as a topic being ticked, come through here too and must not load the
    // picture again. This also holds after a failed load, so the error stays until the address
    // changes or is cleared.
    if (url == m_previewUrl) {
        return;
    }
    m_previewUrl = url;
    if (url.startsWith(u"data:image")) {
        // For a data address such as "data:image/png;base64,iVBO" the picture is the part behind
        // the last comma. Bytes that do not decode give a null image, which showPicture turns into
        // the error face.
        showPicture(QImage::fromData(QByteArray::fromBase64(url.mid(url.lastIndexOf(u',') + 1).toLatin1())));
        return;
    }
    m_preview->setCurrentWidget(m_previewLoading);
    detach([](QPointer<RecipeFillScreen> self, QString address) -> QCoro::Task<> {
        QCoro::Task<NetworkImage> loading = NetworkImageLoader::shared().load(QUrl(address));
        const NetworkImage picture = co_await loading;
        // Two things may have happened during the wait: the page may be gone, or another picture
        // may be wanted. If address B came while A was loading, m_previewUrl is B and the late
        // result for A is dropped.
        if (self && self->m_previewUrl == address) {
            self->showPicture(picture.image);
        }
    }(this, url));
}

void RecipeFillScreen::showPicture(const QImage& picture) {
    if (picture.isNull()) {
        m_preview->setCurrentWidget(m_previewError);
        return;
    }
    // Filling the box, cropped, with rounded corners.
    const QSize box(std::max(1, m_preview->width()), kPreviewHeight);
    // The picture is scaled until it covers the box, and the overhang is cut evenly. In a box 600
    // wide and 400 high, a picture of 800 by 600 becomes 600 by 450, and 25 rows are lost at the
    // top and at the bottom.
    const QImage cover = picture.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap rounded(box);
    rounded.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(), QSizeF(box)), kPreviewRadius, kPreviewRadius);
        painter.setClipPath(clip);
        painter.drawImage(
            QPoint(), cover,
            QRect(QPoint((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2), box));
    }
    m_previewPicture->setPixmap(rounded);
    m_preview->setCurrentWidget(m_previewPicture);
}

// Checks the recipe before passing it on. The callback takes it by value, so the run works on its
// own copy, and later edits to the blanks do not reach into it.
void RecipeFillScreen::generate() {
    const std::optional<Recipe>& recipe = m_cubit->state().recipe;
    if (!recipe) {
        return;
    }
    if (const std::optional<QString> refusal = generateRefusal(*recipe)) {
        GlobalMessageService::show(MessageType::error, *refusal, kSnackBarDuration);
        return;
    }
    if (m_onGenerate) {
        m_onGenerate(*recipe);
    }
}

void RecipeFillScreen::addHashtag() {
    // The field is cleared only when a tag was added. A blank or a repeated tag leaves the text in
    // place to be corrected.
    if (const std::optional<QString> tag = hashtagToAdd(m_hashtagField->text(), m_cubit->state().hashtags)) {
        QStringList tags = m_cubit->state().hashtags;
        tags.append(*tag);
        m_cubit->updateHashtags(std::move(tags));
        m_hashtagField->clear();
    }
}

void RecipeFillScreen::showTextInput(const Ingredient& ingredient) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("recipeValuePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(
        fillHeading(QStringLiteral("New ") + ingredient.label + QStringLiteral(" ingredient"), panel));
    auto* prompt = new QLabel(QStringLiteral("Enter value for ") + ingredient.label, panel);
    prompt->setTextFormat(Qt::PlainText);
    column->addWidget(prompt);
    auto* field = new QLineEdit(panel);
    field->setObjectName(QStringLiteral("recipeValueField"));
    field->setAccessibleName(prompt->text());
    field->setPlaceholderText(ingredient.placeholder.value_or(QStringLiteral("Value...")));
    // The sheet is used on this dark page, so its field takes the same style as the hashtag field.
    field->setStyleSheet(QString::fromLatin1(kFieldStyle));
    column->addWidget(field);
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("recipeValueSheet");
    ZunoBottomSheet* sheet = ZunoBottomSheet::show(this, panel, options);
    if (!sheet) {
        return;
    }
    // The typed text goes in as it is, also an empty one.
    connect(field, &QLineEdit::returnPressed, sheet, [this, sheet, field, id = ingredient.id] {
        m_cubit->updateIngredient(id, field->text());
        sheet->finish(true);
    });
    field->setFocus();
}

void RecipeFillScreen::showColorPicker(const Ingredient& ingredient) {
    const std::optional<QColor> current = RecipeIngredientWidget::colorOf(ingredient.value);
    // Shared between the picker's signal, which writes it, and the waiting coroutine, which reads
    // it, so the colour does not depend on the picker still existing once the dialog has closed. A
    // slot without a colour starts from the default, and Got it stores that default even if
    // nothing was moved.
    auto pending = std::make_shared<QColor>(current.value_or(QColor::fromRgba(kDefaultSlotColor)));
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("recipeColorDialog");
    options.title = QStringLiteral("Pick a color");
    options.actions.append(
        ZunoAlertDialog::Action(QString::fromLatin1(kGotItAction), QStringLiteral("Got it")));
    auto* dialog = new ZunoAlertDialog(options);
    auto* pickerArea = new ColorPickerArea;
    auto* pickerColumn = new QVBoxLayout(pickerArea);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    QColorDialog* picker = embeddedColorPicker(*pending, pickerArea);
    pickerColumn->addWidget(picker);
    auto* hsl = new QLabel(hslLine(*pending), pickerArea);
    hsl->setTextFormat(Qt::PlainText);
    hsl->setObjectName(QStringLiteral("recipeColorHsl"));
    pickerColumn->addWidget(hsl, 0, Qt::AlignHCenter);
    // Follows the picker while it is being moved, but changes just the pending colour and the
    // read-out. The recipe is not touched until the dialog is answered.
    connect(picker, &QColorDialog::currentColorChanged, hsl, [pending, hsl](const QColor& color) {
        *pending = color;
        hsl->setText(hslLine(color));
    });
    dialog->addWidget(pickerArea, Qt::AlignHCenter);
    detach([](QPointer<RecipeFillScreen> screen, std::shared_ptr<RecipeCubit> holder, ZunoAlertDialog* shown,
              QString id, std::shared_ptr<QColor> chosen) -> QCoro::Task<> {
        QCoro::Task<QString> asking = Dialogs::show(screen, shown);
        // Closing the dialog in another way gives a different answer, and the slot keeps its old
        // value. The holder is used here, not the page, so the colour is stored even if the page
        // has gone meanwhile.
        if (co_await asking == QLatin1String(kGotItAction)) {
            holder->updateIngredient(id, *chosen);
        }
    }(this, m_cubit, dialog, ingredient.id, pending));
}

void RecipeFillScreen::showSketchPad(const QString& ingredientId) {
    // Makes sure that one pad at most lies over the page.
    delete m_sketchPad;
    QPointer self(this);
    // Used both after a finished sketch and for leaving the pad without one. The pad itself calls
    // it, so the pad is removed with deleteLater: a direct delete would destroy the object whose
    // code is still running.
    const auto close = [self] {
        if (self) {
            self->m_cubit->cancelSketching();
            if (self->m_sketchPad) {
                self->m_sketchPad->deleteLater();
            }
        }
    };
    m_sketchPad = new SketchScreen(
        [self, close, ingredientId](std::optional<QByteArray> png) {
            // No PNG means there is nothing to store, and the slot keeps its value. The sketch is
            // stored before close ends the sketching.
            if (self && png) {
                self->m_cubit->updateIngredient(ingredientId, *png);
            }
            close();
        },
        close, this);
    // The pad is a child outside the layout, so it is sized by hand, shown explicitly and raised
    // above the other children.
    m_sketchPad->setGeometry(rect());
    m_sketchPad->show();
    m_sketchPad->raise();
    m_sketchPad->setFocus();
}

// The id is taken by value because a coroutine goes on after its caller has returned, and a
// reference could dangle by then. After both waits the page is checked through the QPointer before
// a member is used.
QCoro::Task<> RecipeFillScreen::pickPicture(QString ingredientId, FilePicker::Kind kind) {
    QPointer self(this);
    QCoro::Task<QStringList> picking = FilePicker::pick(kind, false);
    QStringList paths;
    try {
        paths = co_await picking;
    } catch (const std::exception& error) {
        logDebug((kind == FilePicker::Kind::images ? QStringLiteral("Error picking image: ")
                                                   : QStringLiteral("Error picking file: ")) +
                 QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    // The menu closes whether or not a file was chosen.
    closeImagePicker();
    if (paths.isEmpty()) {
        co_return;
    }
    // Whatever the file holds, the slot keeps a PNG of its picture, or nothing.
    QFuture<QByteArray> converting = QtConcurrent::run(pictureAsPng, paths.first());
    const QByteArray png = co_await converting;
    if (!self) {
        co_return;
    }
    // A file that cannot be read or decoded ends here, and the slot keeps the value it had.
    if (png.isEmpty()) {
        GlobalMessageService::show(MessageType::error, QStringLiteral("This file is not a picture"));
        co_return;
    }
    m_cubit->updateIngredient(ingredientId, png);
}

QCoro::Task<> RecipeFillScreen::share() {
    // This refers into the holder's state, which may change during a wait. It is used before the
    // first co_await, where the text to share is put together, and not after it.
    const std::optional<QString>& url = m_cubit->state().generatedImageUrl;
    if (!url) {
        co_return;
    }
    QCoro::Task<std::optional<ShareSheet::Target>> sharing =
        ShareSheet::shareText(this, QString::fromUtf8(kShareText) + *url);
    co_await sharing;
}

QCoro::Task<> RecipeFillScreen::pickModel() {
    QPointer self(this);
    // A copy of the pointer, so that the holder stays alive during the wait even if the page does
    // not. The model box that starts this exists only with a home holder, so the pointer is not
    // null on that path.
    const std::shared_ptr<HomeCubit> home = m_home;
    QCoro::Task<std::optional<OpenRouterModelModel>> picking =
        ListOfModelsPage::pick(this, home, &ListOfModelsPage::recipeLists, serviceLocator(), m_clock);
    const std::optional<OpenRouterModelModel> chosen = co_await std::move(picking);
    // Closing the list without a choice, or choosing a model that has no id, changes nothing.
    // Otherwise the new name reaches the box through the holder's signal and renderModel.
    if (self && chosen && chosen->id) {
        home->selectImageModel(*chosen->id);
    }
}

void RecipeFillScreen::confirmDelete() {
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("recipeDeleteDialog");
    options.title = QStringLiteral("Delete Post?");
    options.actions.append(ZunoAlertDialog::Action(QStringLiteral("cancel"), QStringLiteral("Cancel")));
    options.actions.append(ZunoAlertDialog::Action(QString::fromLatin1(kDeleteAction),
                                                   QStringLiteral("Delete"), QColor(Qt::red)));
    auto* dialog = new ZunoAlertDialog(options);
    dialog->addText(QStringLiteral("Are you sure you want to delete this post?"));
    // Takes the holder along by value, so a confirmed deletion runs to its end even when the page
    // is closed in the meantime. The page goes in as a QPointer, which turns null if the page is
    // destroyed.
    detach([](QPointer<RecipeFillScreen> screen, std::shared_ptr<RecipeCubit> holder,
              ZunoAlertDialog* shown) -> QCoro::Task<> {
        QCoro::Task<QString> asking = Dialogs::show(screen, shown);
        const QString answer = co_await asking;
        // The answer is checked for the delete id instead of for cancel, so closing the dialog in
        // some other way deletes nothing.
        if (answer == QLatin1String(kDeleteAction)) {
            QCoro::Task<> deleting = holder->deletePost();
            co_await deleting;
        }
    }(this, m_cubit, dialog));
}
