/*
 * Draws the picture area of the multiple-angles sheet and reports taps through two callbacks,
 * without changing the list of pictures itself. The empty box, its button and the add tile lead to
 * pick(), while a thumbnail's badge reports its index. The owner answers by calling render() with
 * the new state, which swaps between the empty box and the grid. Thumbnails are rebuilt when the
 * ids or the need for an add tile change, while a change of the busy flag just switches icons,
 * spinners and cursors.
 */
#include "features/examples_image_shortcuts/create_multiple_angles/page/angle_upload_area.h"

#include "features/examples_image_shortcuts/widgets/add_circle_icon.h"
#include "features/examples_image_shortcuts/widgets/image_upload_prompt.h"
#include "features/examples_image_shortcuts/widgets/picked_image_content.h"
#include "features/examples_image_shortcuts/widgets/shortcut_box.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/wrap_layout.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kAngleThumbnailGap = 12;
constexpr int kAngleBadgeSide = 22;
// 100 for the face plus 4 for the overlap gives a cell of 104 × 104.
constexpr int kAngleCell = AngleUploadArea::kThumbnailSide + AngleUploadArea::kBadgeOverlap;

// The thumbnails and the add tile leave the badge's overlap free above and to the right of their face.
ShortcutBox::Options angleCellBox(std::function<void()> onTap) {
    ShortcutBox::Options box;
    box.emptyOutline = 2;
    box.filledOutline = 2;
    box.faceMargins = QMargins(0, AngleUploadArea::kBadgeOverlap, AngleUploadArea::kBadgeOverlap, 0);
    box.onTap = std::move(onTap);
    return box;
}

// The round badge in the error colour that removes its thumbnail.
class RemoveThumbnailBadge : public ZunoWidget {
public:
    // The tap callback is called without a check, so it must not be empty.
    RemoveThumbnailBadge(std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("removeThumbnailButton"));
        setAccessibleName(QStringLiteral("Remove image"));
        setFixedSize(kAngleBadgeSide, kAngleBadgeSide);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.error);
        painter.drawEllipse(QRectF(rect()));
        // A 16-wide cross in the 22-wide badge leaves 3 on each side.
        const double cross = 16;
        ZunoGlyphs::paint(painter, ZunoGlyph::close,
                          QRectF((width() - cross) / 2, (height() - cross) / 2, cross, cross),
                          scheme.onError);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and inside the badge, so a user can press, drag away and let
        // go without removing the picture.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// The tile after the thumbnails: an add-circle icon over "Add", or a spinner while the dialog is open.
class AddImageTile : public ShortcutBox {
public:
    AddImageTile(std::function<void()> onTap, QWidget* parent)
        : ShortcutBox(angleCellBox(std::move(onTap)), parent) {
        setObjectName(QStringLiteral("addImageTile"));
        setAccessibleName(QStringLiteral("Add"));
        setFixedSize(kAngleCell, kAngleCell);
        auto* column = new QVBoxLayout(this);
        // The margins keep the content centred on the face instead of the whole cell: the top gets
        // the overlap plus 4 and the bottom 4, while the right side gives up the overlap alone.
        column->setContentsMargins(0, AngleUploadArea::kBadgeOverlap + 4, AngleUploadArea::kBadgeOverlap, 4);
        column->setSpacing(4);
        column->addStretch(1);
        m_icon = new AddCircleIcon(32, this);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_caption = new QLabel(QStringLiteral("Add"), this);
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setObjectName(QStringLiteral("addImageTileText"));
        m_caption->setAlignment(Qt::AlignCenter);
        // Lets a click on the word reach the tile beneath, which holds the tap handler.
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_caption);
        // ZunoLoading draws in a square of twice its size.
        m_spinner = new ZunoLoading(12, this);
        m_spinner->setObjectName(QStringLiteral("addImageTileSpinner"));
        column->addWidget(m_spinner, 0, Qt::AlignHCenter);
        column->addStretch(1);
        // Sets the idle look, so that the icon and the spinner are not both visible before the
        // first render().
        setPicking(false);
        applyTheme();
    }

    // Icon and caption give way to the spinner in the same place. This changes the look alone; a
    // tap during picking is turned away by AngleUploadArea::pick().
    void setPicking(bool picking) {
        m_icon->setVisible(!picking);
        m_caption->setVisible(!picking);
        m_spinner->setVisible(picking);
        setCursor(picking ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }

protected:
    void applyTheme() override {
        // The theme can be applied before the constructor has made the caption.
        if (m_caption == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        m_caption->setFont(ZunoContextExtension::font(this, theme.textTheme.labelLarge));
        setLabelTextColor(m_caption, theme.colorScheme.onSurfaceVariant);
        update();
    }

private:
    AddCircleIcon* m_icon = nullptr;
    QLabel* m_caption = nullptr;
    ZunoLoading* m_spinner = nullptr;
};

// Builds one cell: the picture on the box's face with the badge over its corner. The box gets an
// empty tap handler, so the badge is the part that acts. The parent given here owns the cell, and
// the cell owns its content and badge.
QWidget* makeThumbnail(const AttachmentModel& image, std::function<void()> onRemove, QWidget* parent) {
    auto* cell = new ShortcutBox(angleCellBox({}), parent);
    cell->setObjectName(QStringLiteral("angleThumbnail"));
    cell->setFixedSize(kAngleCell, kAngleCell);
    cell->setFilled(true);
    auto* content = new PickedImageContent(image, std::nullopt, 10, cell);
    // Inset by the outline's width of 2, so the picture does not cover the outline. The cell's
    // size is fixed before its face is read.
    content->setGeometry(cell->face().adjusted(2, 2, -2, -2));
    auto* badge = new RemoveThumbnailBadge(std::move(onRemove), cell);
    // The badge starts at x = 104 - 22 = 82 and ends at 104, which is 4 past the face's right edge
    // at 100; at y = 0 it begins 4 above the face.
    badge->move(kAngleCell - kAngleBadgeSide, 0);
    // Keeps the badge above the picture, which would otherwise hide part of it.
    badge->raise();
    return cell;
}

}  // namespace

AngleUploadArea::AngleUploadArea(std::function<void()> onPick, std::function<void(qsizetype)> onRemove,
                                 QWidget* parent)
    : ZunoWidget(parent), m_onPick(std::move(onPick)), m_onRemove(std::move(onRemove)) {
    setObjectName(QStringLiteral("angleUploadArea"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    ShortcutBox::Options box;
    box.emptyOutline = 2;
    box.onTap = [this] { pick(); };
    m_emptyBox = new ShortcutBox(std::move(box), this);
    m_emptyBox->setObjectName(QStringLiteral("angleUploadBox"));
    m_emptyBox->setFixedHeight(kBoxHeight);
    auto* emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    m_prompt = new ImageUploadPrompt([this] { pick(); }, 32, m_emptyBox);
    emptyColumn->addWidget(m_prompt, 1);
    m_emptySpinner = new ZunoLoading(14, m_emptyBox);
    m_emptySpinner->setObjectName(QStringLiteral("angleUploadSpinner"));
    emptyColumn->addWidget(m_emptySpinner, 0, Qt::AlignCenter);
    column->addWidget(m_emptyBox);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("angleThumbnails"));
    m_gridLayout = new WrapLayout(kAngleThumbnailGap, kAngleThumbnailGap, m_grid);
    column->addWidget(m_grid);
    // Starts from the empty state. No ids differ yet, but the add tile is missing while more may
    // be added, so this call already builds the tile inside the hidden grid.
    render({}, true, false);
}

QWidget* AngleUploadArea::chooseButton() const {
    return m_prompt->chooseButton();
}

// The common gate for the ways to open the dialog. It drops taps while a dialog is open, which
// matters because the cubit's pickImages() does not test the busy flag itself.
void AngleUploadArea::pick() {
    if (!m_picking && m_onPick) {
        m_onPick();
    }
}

void AngleUploadArea::render(const QList<AttachmentModel>& images, bool canAddMore, bool isPicking) {
    m_picking = isPicking;
    m_prompt->setVisible(!isPicking);
    m_emptySpinner->setVisible(isPicking);
    m_emptyBox->setCursor(isPicking ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QList<QString> ids;
    for (const AttachmentModel& image : images) {
        ids.append(image.id);
    }
    // The thumbnails are made anew only when the pictures change; their decoded pictures are kept.
    if (ids != m_shownIds || (m_addTile != nullptr) != canAddMore) {
        m_shownIds = ids;
        qDeleteAll(m_thumbnails);
        m_thumbnails.clear();
        delete m_addTile;
        m_addTile = nullptr;
        for (qsizetype index = 0; index < images.size(); ++index) {
            QWidget* thumbnail = makeThumbnail(
                images[index], [this, index] { m_onRemove(index); }, m_grid);
            m_gridLayout->addWidget(thumbnail);
            m_thumbnails.append(thumbnail);
        }
        if (canAddMore) {
            m_addTile = new AddImageTile([this] { pick(); }, m_grid);
            m_gridLayout->addWidget(m_addTile);
        }
    }
    if (m_addTile != nullptr) {
        // The cast holds because m_addTile is assigned nothing but null or an AddImageTile; the
        // header knows it as a plain QWidget since the class is local to this source.
        static_cast<AddImageTile*>(m_addTile)->setPicking(isPicking);
    }
    m_emptyBox->setVisible(images.isEmpty());
    m_grid->setVisible(!images.isEmpty());
}
