/*
 * Builds the sheet that collects a character, a garment, an optional pose and an output ratio.
 * Input goes to the cubit, and its states redraw the pickers, mark the matching ratio chip and
 * switch generation on or off. One predicate, canSwap, decides both that switch and whether
 * generate may build the record, so the two cannot disagree.
 */
#include "features/examples_image_shortcuts/clothes_swap/page/clothes_swap_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/clothes_swap/bloc/clothes_swap_cubit.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_choice.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/wrap_layout.h"

#include <QVBoxLayout>

#include <array>

namespace {

// The value is what the state stores and the prompts use; the label is only shown on the chip.
struct AspectRatioChoice {
    const char* value;
    const char* label;
};

// The order here is the order of the chips and the index by which follow pairs them with values.
// The state's starting ratio, "16:9", has to stay among the values, or no chip would be marked at
// first.
constexpr std::array<AspectRatioChoice, 5> kAspectRatioChoices{{
    {"9:16", "9:16 (vertical)"},
    {"3:4", "3:4 (portrait)"},
    {"4:3", "4:3 (landscape)"},
    {"1:1", "1:1 (square)"},
    {"16:9", "16:9 (wide)"},
}};

constexpr int kAspectRatioGap = 6;

// Besides both pictures, this needs both pickers to be idle: replacing a picture that is already
// there holds generation back until that pick ends.
bool canSwap(const ClothesSwapState& state) {
    return state.characterImage && state.clothesImage && !state.isLoadingCharacter && !state.isLoadingClothes;
}

}  // namespace

ClothesSwapPage::ClothesSwapPage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("clothesSwapPage"),
          {&AppLocalizations::clothesSwap, &AppLocalizations::clothesSwap,
           &AppLocalizations::clothesSwapDescription},
          {QStringLiteral("assets/png/image_swp1.jpg"), QStringLiteral("assets/png/image_swp2.jpg")}, parent),
      m_cubit(new ClothesSwapCubit(std::move(picker), this)) {
    ImagePickerWidget::Options character;
    character.label = &AppLocalizations::characterImage;
    character.hint = fixedText(QStringLiteral("Clear subject. Full or half body works best."));
    character.isRequired = true;
    character.isSceneImage = false;
    // The pick yields the reason a file was not taken, if there is one; toastRefusal receives that
    // task, and detach runs the whole without awaiting it.
    character.onPick = [this] { detach(toastRefusal(m_cubit->pickCharacterImage())); };
    character.onClear = [this] { m_cubit->clearCharacterImage(); };
    m_character = new ImagePickerWidget(std::move(character), this);
    m_character->setObjectName(QStringLiteral("characterImagePicker"));
    addInput(m_character);

    ImagePickerWidget::Options clothes;
    clothes.label = &AppLocalizations::clothesImage;
    clothes.hint = fixedText(QStringLiteral("Image of garment to apply to the character."));
    clothes.isRequired = true;
    clothes.isSceneImage = true;
    clothes.onPick = [this] { detach(toastRefusal(m_cubit->pickClothesImage())); };
    clothes.onClear = [this] { m_cubit->clearClothesImage(); };
    m_clothes = new ImagePickerWidget(std::move(clothes), this);
    m_clothes->setObjectName(QStringLiteral("clothesImagePicker"));
    addInput(m_clothes);

    ShortcutTextInput::Options pose;
    // The title is put together from two translated texts, so it is a function of the
    // localizations instead of a single member pointer.
    pose.title = [](const AppLocalizations& texts) {
        return texts.expressionPose() + QStringLiteral(" (") + texts.optional() + u')';
    };
    pose.fieldHint = &AppLocalizations::expressionPoseHint;
    pose.maxLines = 2;
    pose.onChanged = [this](const QString& text) { m_cubit->updatePoseExpression(text); };
    m_pose = new ShortcutTextInput(std::move(pose), this);
    m_pose->setObjectName(QStringLiteral("poseExpressionInput"));
    addInput(m_pose);

    // This call fills m_ratios, so it comes before follow, whose handler walks that list.
    addInput(makeAspectRatioSelector());

    follow(m_cubit, [this](const ClothesSwapState& state) {
        m_character->render(state.characterImage, state.isLoadingCharacter);
        m_clothes->render(state.clothesImage, state.isLoadingClothes);
        // Chip and choice share an index because makeAspectRatioSelector appends one chip per
        // table entry in table order. For "4:3" only index 2 matches, and the other chips are
        // deselected.
        for (qsizetype index = 0; index < m_ratios.size(); ++index) {
            m_ratios[index]->setSelected(state.aspectRatio ==
                                         QLatin1String(kAspectRatioChoices[index].value));
        }
        setCanGenerate(canSwap(state));
    });
}

ClothesSwapPage::~ClothesSwapPage() {
    // Close the cubit while m_ratios and the widget pointers still exist; they go once this body
    // has ended.
    m_cubit->close();
}

QWidget* ClothesSwapPage::makeAspectRatioSelector() {
    auto* selector = new QWidget(this);
    selector->setObjectName(QStringLiteral("aspectRatioSelector"));
    auto* column = new QVBoxLayout(selector);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ShortcutTitleRow(&AppLocalizations::aspectRatio, false, selector));
    auto* chips = new WrapLayout(kAspectRatioGap, kAspectRatioGap);
    for (const AspectRatioChoice& choice : kAspectRatioChoices) {
        // The callback outlives the loop, so it captures its own QString by value.
        const QString value = QLatin1String(choice.value);
        auto* chip = new ShortcutChoice(
            QLatin1String(choice.label), ShortcutChoice::Look::chip,
            [this, value] { m_cubit->updateAspectRatio(value); }, selector);
        chip->setObjectName(QStringLiteral("aspectRatioChip"));
        chips->addWidget(chip);
        // Append exactly once per choice; an extra chip would make the follow handler index past
        // the table.
        m_ratios.append(chip);
    }
    column->addLayout(chips);
    return selector;
}

QCoro::Task<std::optional<ClothesSwapData>> ClothesSwapPage::show(QWidget* context) {
    return showNew<ClothesSwapPage, ClothesSwapData>(context);
}

void ClothesSwapPage::generate() {
    const ClothesSwapState& state = m_cubit->state();
    // The check is repeated here so that a call made while a picture is missing or loading does
    // nothing, and both dereferences below are valid.
    if (canSwap(state)) {
        // The values follow the field order of ClothesSwapData. Both pictures have the same type,
        // so swapping them would still compile.
        finishWith(QVariant::fromValue(ClothesSwapData{*state.characterImage, *state.clothesImage,
                                                       state.poseExpression, state.aspectRatio}));
    }
}
