/*
 * Builds the multiple-angles sheet and ties its widgets to a cubit. Taps go to the cubit, and the
 * widgets change when a new state comes back through the follow() callback, so the state is the
 * one source of what is shown. Generating asks the cubit for a request and finishes the sheet with
 * it.
 */
#include "features/examples_image_shortcuts/create_multiple_angles/page/create_multiple_angles_page.h"

#include "core/errors/detached_task.h"
#include "data/services/file_picker_service.h"
#include "features/examples_image_shortcuts/create_multiple_angles/bloc/create_multiple_angles_cubit.h"
#include "features/examples_image_shortcuts/create_multiple_angles/page/angle_upload_area.h"
#include "features/examples_image_shortcuts/widgets/shortcut_choice.h"
#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CreateMultipleAnglesPage::CreateMultipleAnglesPage(std::shared_ptr<FilePickerService> picker, QWidget* parent)
    : ImageShortcutPage(
          QStringLiteral("createMultipleAnglesPage"),
          {&AppLocalizations::createMultipleAngles, &AppLocalizations::createMultipleAnglesTitle,
           &AppLocalizations::createMultipleAnglesDescription},
          {QStringLiteral("assets/png/image_ang1.png"), QStringLiteral("assets/png/image_ang2.png")}, parent),
      m_cubit(new CreateMultipleAnglesCubit(std::move(picker), this)) {
    // Both sections have to exist before follow(), because its callback uses the counter, the
    // upload area and the tiles that they create.
    addInput(makeUploadSection());
    addInput(makeAngleCountSelector());
    follow(m_cubit, [this](const CreateMultipleAnglesState& state) {
        // The 3 in this text repeats CreateMultipleAnglesState::kMaxSourceImages, so the two must
        // be changed together, as must the cubit's message about the maximum.
        m_counter->setText(QString::number(state.sourceImages.size()) + QStringLiteral("/3 inputs"));
        m_upload->render(state.sourceImages, state.canAddMoreImages(), state.isPickingImage);
        for (ShortcutChoice* tile : m_angleTiles) {
            // Tiles are matched by label, so a label must stay the plain decimal number. With 4
            // selected, the tile labelled "4" is marked and the other three are cleared.
            tile->setSelected(tile->label() == QString::number(state.selectedAngleCount));
        }
    });
    applyTheme();
}

CreateMultipleAnglesPage::~CreateMultipleAnglesPage() {
    // Closes the cubit before QObject deletes it as a child of this page, since a pick may still
    // be waiting for its dialog.
    m_cubit->close();
}

QWidget* CreateMultipleAnglesPage::makeUploadSection() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("angleUploadSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new ShortcutTitleRow(&AppLocalizations::uploadYourImages, true, section));
    m_counter = new QLabel(section);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setObjectName(QStringLiteral("angleInputsCounter"));
    column->addWidget(m_counter);
    column->addSpacing(4);
    // A tap handler cannot wait for the dialog, so the task is detached; its outcome comes back as
    // a state.
    m_upload = new AngleUploadArea([this] { detach(m_cubit->pickImages()); },
                                   [this](qsizetype index) { m_cubit->removeImage(index); }, section);
    column->addWidget(m_upload);
    return section;
}

QWidget* CreateMultipleAnglesPage::makeAngleCountSelector() {
    auto* selector = new QWidget(this);
    selector->setObjectName(QStringLiteral("angleCountSelector"));
    auto* column = new QVBoxLayout(selector);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ShortcutTitleRow(&AppLocalizations::numberOfAnglesNeeded, false, selector));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // One tile per entry of kAngleCounts, each with the same stretch so that they share the row
    // evenly. The count is captured by value because the loop variable is gone by the time of a
    // tap.
    for (const int count : kAngleCounts) {
        auto* tile = new ShortcutChoice(
            QString::number(count), ShortcutChoice::Look::tile,
            [this, count] { m_cubit->updateAngleCount(count); }, selector);
        tile->setObjectName(QStringLiteral("angleCountTile"));
        tiles->addWidget(tile, 1);
        m_angleTiles.append(tile);
    }
    column->addLayout(tiles);
    return selector;
}

QCoro::Task<std::optional<AngleGenerationData>> CreateMultipleAnglesPage::show(QWidget* context) {
    return showNew<CreateMultipleAnglesPage, AngleGenerationData>(context);
}

// Without a valid request the sheet stays open, and the cubit has already published the message
// that says why. Otherwise the record travels as a QVariant, which relies on the metatype declared
// beside AngleGenerationData.
void CreateMultipleAnglesPage::generate() {
    if (const std::optional<AngleGenerationData> record = m_cubit->prepareGenerationData()) {
        finishWith(QVariant::fromValue(*record));
    }
}

void CreateMultipleAnglesPage::applyTheme() {
    ImageShortcutPage::applyTheme();
    // The counter is styled once it exists and the page sits within a localization scope; until
    // then just the base class's part is applied.
    if (m_counter == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    m_counter->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    setLabelTextColor(m_counter, theme.colorScheme.onSurfaceVariant);
}
