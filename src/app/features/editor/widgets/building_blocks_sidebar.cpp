/*
 * Shows the state of a shared block holder as a fixed header over a body that is thrown away and
 * rebuilt. The header is made once in the constructor, while render replaces the body whenever the
 * holder signals a new state or the theme is applied. Deleting a block therefore touches no row
 * directly: the request goes to the holder, and the list changes when the holder's state does.
 * Inserting goes out through the callback and closing through a signal, so the drawer neither
 * edits the document nor hides itself.
 */
#include "features/editor/widgets/building_blocks_sidebar.h"

#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/editor/widgets/building_block_item.h"

#include "core/errors/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_text_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A hairline of the theme's divider colour, optionally indented.
class Divider : public QWidget {
public:
    explicit Divider(int indent, QWidget* parent = nullptr) : QWidget(parent), m_indent(indent) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(m_indent, 0, -m_indent, 0),
                         ZunoContextExtension::colorScheme(this).outlineVariant);
    }

private:
    int m_indent;
};

}  // namespace

// The holder may be null, in which case nothing is connected and render leaves the body empty. The
// title gets its text only in applyTheme, since the translations are looked up through the
// widget's ancestors.
BuildingBlocksSidebar::BuildingBlocksSidebar(std::shared_ptr<BuildingBlocksCubit> blocks,
                                             std::function<void(QString)> onInsert, QWidget* parent)
    : ZunoWidget(parent), m_blocks(std::move(blocks)), m_onInsert(std::move(onInsert)) {
    setObjectName(QStringLiteral("buildingBlocksSidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(8);
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::buildingBlock, 24, this);
    icon->setObjectName(QStringLiteral("buildingBlocksIcon"));
    header->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("buildingBlocksTitle"));
    header->addWidget(m_title);
    header->addStretch();
    ZunoIconButton::Options close;
    close.icon = ZunoGlyph::close;
    close.padded = false;
    close.onPressed = [this] { Q_EMIT closeRequested(); };
    auto* closeButton = new ZunoIconButton(close, this);
    closeButton->setObjectName(QStringLiteral("closeBuildingBlocksButton"));
    header->addWidget(closeButton);
    column->addLayout(header);
    m_divider = new Divider(0, this);
    column->addWidget(m_divider);

    m_bodyColumn = new QVBoxLayout;
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    // The body takes all the height below the header. It has a layout of its own so that render
    // can swap its one widget without disturbing the header.
    column->addLayout(m_bodyColumn, 1);

    if (m_blocks) {
        connect(m_blocks.get(), &CubitBase::stateChanged, this, &BuildingBlocksSidebar::render);
    }
}

// Returns a label without a parent; render hands it to the body layout, which gives it one. The
// colour is looked up through the drawer because the new label has no ancestors yet to find a
// theme by.
QWidget* BuildingBlocksSidebar::centredText(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(16, 16, 16, 16);
    setLabelTextColor(label, ZunoContextExtension::colorScheme(this).onSurface);
    return label;
}

// Drops the old body, then builds one of four: a hint for an empty list, the scrolling rows, an
// error text, or a blank widget for any other state. Scroll position and focus inside the old body
// are not carried over.
void BuildingBlocksSidebar::render() {
    if (m_body != nullptr) {
        // A state change may arrive while a row's own delete button is still handling its click,
        // so the old body must outlive this call. It leaves the layout at once and is destroyed
        // later by the event loop.
        m_body->deleteLater();
        m_bodyColumn->removeWidget(m_body);
        m_body = nullptr;
    }
    // The first render comes with the theme, once the drawer sits in the window.
    if (!m_blocks || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const BuildingBlocksState& state = m_blocks->state();
    if (const auto* loaded = std::get_if<BuildingBlocksLoaded>(&state)) {
        if (loaded->blocks.isEmpty()) {
            m_body = centredText(texts.noSavedBlocksYet(), QStringLiteral("noSavedBlocksText"));
        } else {
            auto* list = new QWidget;
            list->setObjectName(QStringLiteral("buildingBlocksList"));
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            for (qsizetype i = 0; i < loaded->blocks.size(); ++i) {
                if (i > 0) {
                    // Dividers go before every row but the first, so three blocks get two dividers
                    // and none trails the list.
                    rows->addWidget(new Divider(16));
                }
                const BuildingBlock& block = loaded->blocks.at(i);
                // The content is copied into the handler, since the row can outlast the state it
                // was built from. Capturing the drawer itself is fine, as the rows are its
                // descendants.
                const auto insert = [this, content = block.content] {
                    if (m_onInsert) {
                        m_onInsert(content);
                    }
                };
                // Held by pointer: GCC's optimiser misreads the copies of a record with optional texts.
                const auto remove = [blocks = m_blocks, shown = std::make_shared<const BuildingBlock>(
                                                            block)] { detach(blocks->deleteBlock(*shown)); };
                rows->addWidget(new BuildingBlockItem(block, insert, remove));
            }
            // Keeps a short list packed at the top; without it the rows would spread over the
            // whole height of the scroll area.
            rows->addStretch();
            auto* scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("buildingBlocksScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
            scroll->setFocusPolicy(Qt::NoFocus);
            scroll->viewport()->setAutoFillBackground(false);
            list->setAutoFillBackground(false);
            scroll->setWidget(list);
            m_body = scroll;
        }
    } else if (const auto* error = std::get_if<BuildingBlocksError>(&state)) {
        m_body = centredText(texts.errorMessage(error->message), QStringLiteral("buildingBlocksError"));
    } else {
        // Any state that is neither loaded nor an error shows nothing, but a widget is still added
        // so that the body keeps its place.
        m_body = new QWidget;
    }
    m_bodyColumn->addWidget(m_body);
}

// Text and colours inside the body are fixed when it is built, so a new theme or language reaches
// them only through the render call below.
void BuildingBlocksSidebar::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    m_title->setText(AppLocalizations::of(this).buildingBlocks());
    m_title->setFont(ZunoContextExtension::font(this, text.titleMedium.withWeight(700)));
    setLabelTextColor(m_title, colors.onSurface);
    // The icon and the close button are not kept as members but found by object name, so these
    // names must match the ones set in the constructor.
    if (auto* icon = findChild<ZunoSVGIcon*>(QStringLiteral("buildingBlocksIcon"))) {
        icon->setColor(colors.primary);
    }
    if (auto* close = findChild<ZunoIconButton*>(QStringLiteral("closeBuildingBlocksButton"))) {
        close->setIconColor(colors.onSurface);
    }
    render();
    ZunoWidget::applyTheme();
}

void BuildingBlocksSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    painter.fillRect(rect(), colors.surface);
    // The edge toward the page, which the same surface colour would hide.
    painter.fillRect(QRect(0, 0, 1, height()), colors.outlineVariant);
}
