#include "features/home/widgets/recipe/widgets/recipe_fill_screen.h"

#include "core/errors/detached_task.h"
#include "core/services/file_picker.h"
#include "features/home/widgets/recipe/logic/recipe_cubit.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/recipe_ingredient_widget.h"
#include "shared/widgets/wrap_layout.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_mobile_app_bar.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kPreviewHeight = 400;
constexpr int kSlotHeight = 40;
constexpr int kSentencePixelSize = 38;
constexpr char kDeleteAction[] = "delete";

bool isPicture(IngredientType type) {
    return type == IngredientType::image || type == IngredientType::sketch;
}

void clearFlow(QLayout* flow) {
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

RecipeFillScreen::RecipeFillScreen(std::shared_ptr<RecipeCubit> cubit, std::function<void(Recipe)> onGenerate,
                                   std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_onGenerate(std::move(onGenerate)) {
    setObjectName(QStringLiteral("recipeFillScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("FILL IN THE BLANKS"), this);
    title->setObjectName(QStringLiteral("recipeStepTitle"));
    column->addWidget(new ZunoMobileAppBar(title, std::move(onBack), {}, ZunoGlyph::back, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 8, 20, 20);
    body->setSpacing(16);

    m_sentence = new QWidget(content);
    m_sentence->setObjectName(QStringLiteral("recipeSentence"));
    new WrapLayout(6, 8, m_sentence);
    body->addWidget(m_sentence);

    ZunoButton::Options generate;
    generate.text = QStringLiteral("Generate");
    generate.onPressed = [this] { this->generate(); };
    m_generate = new ZunoButton(generate, content);
    m_generate->setObjectName(QStringLiteral("recipeGenerateButton"));
    body->addWidget(m_generate);

    auto* advancedToggle = new QToolButton(content);
    advancedToggle->setObjectName(QStringLiteral("recipeAdvancedToggle"));
    advancedToggle->setText(QStringLiteral("Advanced Options"));
    advancedToggle->setCheckable(true);
    advancedToggle->setAutoRaise(true);
    body->addWidget(advancedToggle, 0, Qt::AlignLeft);
    m_advanced = new QWidget(content);
    m_advanced->setObjectName(QStringLiteral("recipeAdvancedOptions"));
    m_advanced->setVisible(false);
    connect(advancedToggle, &QToolButton::toggled, m_advanced, &QWidget::setVisible);
    auto* advanced = new QVBoxLayout(m_advanced);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->addWidget(heading(QStringLiteral("TOPICS"), m_advanced));
    auto* topics = new QWidget(m_advanced);
    auto* topicFlow = new WrapLayout(6, 6, topics);
    for (const DiscoveryCategory category : discoveryCategories()) {
        auto* chip = new QPushButton(discoveryCategoryLabel(category), topics);
        chip->setObjectName(QStringLiteral("recipeTopic_") + discoveryCategoryLabel(category));
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, category](bool selected) {
            QList<DiscoveryCategory> chosen = m_cubit->state().topics;
            chosen.removeAll(category);
            if (selected) {
                chosen.append(category);
            }
            m_cubit->updateTopics(std::move(chosen));
        });
        topicFlow->addWidget(chip);
        m_topicChips.append(chip);
    }
    advanced->addWidget(topics);
    advanced->addWidget(heading(QStringLiteral("HASHTAGS"), m_advanced));
    m_hashtagChips = new QWidget(m_advanced);
    new WrapLayout(6, 6, m_hashtagChips);
    advanced->addWidget(m_hashtagChips);
    auto* hashtagRow = new QHBoxLayout;
    m_hashtagField = new QLineEdit(m_advanced);
    m_hashtagField->setObjectName(QStringLiteral("recipeHashtagField"));
    m_hashtagField->setPlaceholderText(QStringLiteral("Add hashtag..."));
    connect(m_hashtagField, &QLineEdit::returnPressed, this, &RecipeFillScreen::addHashtag);
    hashtagRow->addWidget(m_hashtagField, 1);
    auto* add = new QPushButton(QStringLiteral("+"), m_advanced);
    add->setObjectName(QStringLiteral("recipeHashtagAdd"));
    add->setAccessibleName(QStringLiteral("Add hashtag"));
    connect(add, &QPushButton::clicked, this, &RecipeFillScreen::addHashtag);
    hashtagRow->addWidget(add);
    advanced->addLayout(hashtagRow);
    body->addWidget(m_advanced);

    m_preview = new QLabel(content);
    m_preview->setObjectName(QStringLiteral("recipePreview"));
    m_preview->setFixedHeight(kPreviewHeight);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setWordWrap(true);
    m_preview->setStyleSheet(
        QStringLiteral("QLabel { background: #1A1A1A; border-radius: 16px; color: white; }"));
    body->addWidget(m_preview);
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    m_resultBar = new QWidget(this);
    m_resultBar->setObjectName(QStringLiteral("recipeResultBar"));
    auto* bar = new QHBoxLayout(m_resultBar);
    bar->setContentsMargins(20, 8, 20, 16);
    auto* remove = new QPushButton(QStringLiteral("Delete"), m_resultBar);
    remove->setObjectName(QStringLiteral("recipeDeleteButton"));
    connect(remove, &QPushButton::clicked, this, &RecipeFillScreen::confirmDelete);
    bar->addWidget(remove);
    ZunoButton::Options publish;
    publish.text = QStringLiteral("Publish Recipe 🍪");
    publish.onPressed = [this] {
        detach([](std::shared_ptr<RecipeCubit> cubit) -> QCoro::Task<> {
            co_await cubit->publishPost();
        }(m_cubit));
    };
    m_publish = new ZunoButton(publish, m_resultBar);
    m_publish->setObjectName(QStringLiteral("recipePublishButton"));
    bar->addWidget(m_publish, 1);
    column->addWidget(m_resultBar);

    connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(m_cubit->state()); });
    render(m_cubit->state());
}

RecipeFillScreen::~RecipeFillScreen() = default;

std::optional<QString> RecipeFillScreen::generateRefusal(const Recipe& recipe) {
    const QList<Ingredient> ingredients = recipe.ingredients();
    for (const Ingredient& ingredient : ingredients) {
        if (ingredient.value.isNull() ||
            (ingredient.value.typeId() == QMetaType::QString && ingredient.value.toString().isEmpty())) {
            return QStringLiteral("Please fill in all ingredients");
        }
    }
    if (std::none_of(ingredients.begin(), ingredients.end(),
                     [](const Ingredient& ingredient) { return isPicture(ingredient.type); })) {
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

void RecipeFillScreen::render(const RecipeState& state) {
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
    m_generate->setButtonEnabled(state.status != RecipeStatus::generating);
    m_publish->setButtonEnabled(state.publishStatus != RecipePublishStatus::loading);
    m_resultBar->setVisible(state.generatedImageUrl.has_value());
}

void RecipeFillScreen::renderSentence(const Recipe& recipe) {
    QLayout* flow = m_sentence->layout();
    clearFlow(flow);
    QFont words;
    words.setFamilies({QStringLiteral("Lexend")});
    words.setPixelSize(kSentencePixelSize);
    words.setBold(true);
    for (const RecipePart& part : recipe.parts) {
        if (const auto* text = std::get_if<TextPart>(&part)) {
            for (const QString& word : text->text.split(u' ', Qt::SkipEmptyParts)) {
                auto* label = new QLabel(word, m_sentence);
                label->setFont(words);
                flow->addWidget(label);
            }
            continue;
        }
        const Ingredient& ingredient = std::get<IngredientPart>(part).ingredient;
        std::function<void()> onTap;
        switch (ingredient.type) {
            case IngredientType::sketch:
                onTap = [this, id = ingredient.id] { m_cubit->startSketching(id); };
                break;
            case IngredientType::image:
                onTap = [this, id = ingredient.id] { detach(pickPicture(id)); };
                break;
            case IngredientType::text:
            case IngredientType::number:
                onTap = [this, ingredient] { showTextInput(ingredient); };
                break;
            case IngredientType::color:
                break;
        }
        flow->addWidget(
            new RecipeIngredientWidget(ingredient, std::move(onTap), false, kSlotHeight, m_sentence));
    }
}

void RecipeFillScreen::renderHashtags(const QStringList& hashtags) {
    QLayout* flow = m_hashtagChips->layout();
    clearFlow(flow);
    for (const QString& tag : hashtags) {
        auto* chip = new QPushButton(u'#' + tag + QStringLiteral("  ✕"), m_hashtagChips);
        chip->setObjectName(QStringLiteral("recipeHashtag_") + tag);
        connect(chip, &QPushButton::clicked, this, [this, tag] {
            QStringList kept = m_cubit->state().hashtags;
            kept.removeAll(tag);
            m_cubit->updateHashtags(std::move(kept));
        });
        flow->addWidget(chip);
    }
}

void RecipeFillScreen::renderPreview(const RecipeState& state) {
    if (state.status == RecipeStatus::generating || !state.generatedImageUrl) {
        m_previewUrl.clear();
    }
    if (state.status == RecipeStatus::generating) {
        m_preview->setPixmap({});
        m_preview->setText(QStringLiteral("We are COOOOKING ✨\nPlay a game while we are cooking"));
        return;
    }
    if (!state.generatedImageUrl) {
        m_preview->setPixmap({});
        m_preview->setText(QStringLiteral(
            "Fill in the blanks above, then tap Generate. At least one image or sketch should be provided."));
        return;
    }
    const QString url = *state.generatedImageUrl;
    if (url == m_previewUrl) {
        return;
    }
    m_previewUrl = url;
    m_preview->setText(QString());
    if (url.startsWith(u"data:image")) {
        showPicture(QImage::fromData(QByteArray::fromBase64(url.mid(url.lastIndexOf(u',') + 1).toLatin1())));
        return;
    }
    detach([](QPointer<RecipeFillScreen> self, QString address) -> QCoro::Task<> {
        QCoro::Task<NetworkImage> loading = NetworkImageLoader::shared().load(QUrl(address));
        const NetworkImage picture = co_await loading;
        if (self && self->m_previewUrl == address) {
            self->showPicture(picture.image);
        }
    }(this, url));
}

void RecipeFillScreen::showPicture(const QImage& picture) {
    if (picture.isNull()) {
        m_preview->setPixmap({});
        m_preview->setText(QStringLiteral("⚠"));
        return;
    }
    // Filling the box, cropped.
    const QSize box(m_preview->width(), kPreviewHeight);
    const QImage cover = picture.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_preview->setPixmap(QPixmap::fromImage(cover.copy(
        QRect(QPoint((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2), box))));
}

void RecipeFillScreen::generate() {
    const std::optional<Recipe>& recipe = m_cubit->state().recipe;
    if (!recipe) {
        return;
    }
    if (const std::optional<QString> refusal = generateRefusal(*recipe)) {
        GlobalMessageService::show(MessageType::error, *refusal);
        return;
    }
    if (m_onGenerate) {
        m_onGenerate(*recipe);
    }
}

void RecipeFillScreen::addHashtag() {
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
        heading(QStringLiteral("New ") + ingredient.label + QStringLiteral(" ingredient"), panel));
    column->addWidget(new QLabel(QStringLiteral("Enter value for ") + ingredient.label, panel));
    auto* field = new QLineEdit(panel);
    field->setObjectName(QStringLiteral("recipeValueField"));
    field->setPlaceholderText(ingredient.placeholder.value_or(QStringLiteral("Value...")));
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

QCoro::Task<> RecipeFillScreen::pickPicture(QString ingredientId) {
    QPointer self(this);
    QCoro::Task<QStringList> picking = FilePicker::pick(FilePicker::Kind::images, false);
    const QStringList paths = co_await picking;
    if (!self || paths.isEmpty()) {
        co_return;
    }
    // Whatever the file holds, the slot keeps a PNG of its picture, or nothing.
    QFuture<QByteArray> converting = QtConcurrent::run([path = paths.first()] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        QByteArray png;
        if (!picture.isNull()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        return png;
    });
    const QByteArray png = co_await converting;
    if (!self) {
        co_return;
    }
    if (png.isEmpty()) {
        GlobalMessageService::show(MessageType::error, QStringLiteral("This file is not a picture"));
        co_return;
    }
    m_cubit->updateIngredient(ingredientId, png);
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
    detach([](QPointer<RecipeFillScreen> screen, std::shared_ptr<RecipeCubit> cubit,
              ZunoAlertDialog* shown) -> QCoro::Task<> {
        QCoro::Task<QString> asking = Dialogs::show(screen, shown);
        const QString answer = co_await asking;
        if (answer == QLatin1String(kDeleteAction)) {
            QCoro::Task<> deleting = cubit->deletePost();
            co_await deleting;
        }
    }(this, m_cubit, dialog));
}
