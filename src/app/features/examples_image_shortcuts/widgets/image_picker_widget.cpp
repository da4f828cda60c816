#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"

#include "features/examples_image_shortcuts/widgets/picked_image_content.h"
#include "features/examples_image_shortcuts/widgets/shortcut_title_row.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kRemoveButtonSide = 28;
constexpr int kRemoveButtonInset = 8;

// The bordered box: primary while it shows a picture; a tap on the empty box picks.
class PickerBox : public ZunoWidget {
public:
    PickerBox(std::function<bool()> filled, std::function<void()> onTap, std::function<void()> onResize,
              QWidget* parent)
        : ZunoWidget(parent),
          m_filled(std::move(filled)),
          m_onTap(std::move(onTap)),
          m_onResize(std::move(onResize)) {
        setObjectName(QStringLiteral("imagePickerBox"));
        setFixedHeight(ImagePickerWidget::kBoxHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool filled = m_filled();
        painter.setBrush(filled ? Qt::transparent : withOpacity(scheme.surfaceVariant, 0.35));
        painter.setPen(QPen(filled ? scheme.primary : scheme.outlineVariant, filled ? 1.5 : 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75),
                                ImagePickerWidget::kBoxRadius, ImagePickerWidget::kBoxRadius);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        ZunoWidget::resizeEvent(event);
        m_onResize();
    }

private:
    std::function<bool()> m_filled;
    std::function<void()> m_onTap;
    std::function<void()> m_onResize;
};

// The round remove button at the picture's top right.
class RemovePictureButton : public ZunoWidget {
public:
    RemovePictureButton(std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("removeImageButton"));
        setAccessibleName(QStringLiteral("Remove image"));
        setFixedSize(kRemoveButtonSide, kRemoveButtonSide);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawEllipse(QRectF(rect()));
        const double side = 14;
        ZunoGlyphs::paint(painter, ZunoGlyph::close,
                          QRectF((width() - side) / 2, (height() - side) / 2, side, side), Qt::white);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// A plus in a circle outline.
class AddCircleIcon : public ZunoWidget {
public:
    explicit AddCircleIcon(QWidget* parent) : ZunoWidget(parent) {
        setFixedSize(28, 28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor color = ZunoContextExtension::colorScheme(this).onSurfaceVariant;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
    }
};

}  // namespace

ImagePickerWidget::ImagePickerWidget(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_titleRow = new ShortcutTitleRow(m_options.label, m_options.isRequired, this);
    column->addWidget(m_titleRow);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("imagePickerHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addSpacing(4);

    const auto pick = [this] {
        if (!m_loading && !m_image && m_options.onPick) {
            m_options.onPick();
        }
    };
    m_box = new PickerBox([this] { return m_image.has_value() && !m_loading; }, pick,
                          [this] { placeBoxChildren(); }, this);
    column->addWidget(m_box);

    m_empty = new QWidget(m_box);
    m_empty->setObjectName(QStringLiteral("imagePickerEmpty"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(12, 12, 12, 12);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    ZunoButton::Options choose;
    choose.onPressed = pick;
    choose.icon = ZunoGlyph::image;
    choose.iconSize = 18;
    choose.height = 40;
    choose.style = ZunoButtonStyle::outlined;
    m_choose = new ZunoButton(std::move(choose), m_empty);
    m_choose->setObjectName(QStringLiteral("chooseFromLibraryButton"));
    emptyColumn->addWidget(m_choose, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(new AddCircleIcon(m_empty), 0, Qt::AlignHCenter);
    m_dropText = new QLabel(m_empty);
    m_dropText->setObjectName(QStringLiteral("imagePickerDropText"));
    m_dropText->setAlignment(Qt::AlignCenter);
    m_dropText->setWordWrap(true);
    m_dropText->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyColumn->addWidget(m_dropText);
    emptyColumn->addStretch(1);

    m_spinner = new ZunoLoading(14, m_box);
    m_spinner->setObjectName(QStringLiteral("imagePickerSpinner"));
    m_spinner->hide();
    render(std::nullopt, false);
    applyTheme();
}

QString ImagePickerWidget::logLineFor(const AttachmentModel& image) const {
    if (m_options.isIllustration) {
        return QStringLiteral("illustration image path: ") + image.path;
    }
    QString line = QStringLiteral("image path: ") + image.path;
    if (m_options.isSceneImage) {
        line += QStringLiteral(", for scene: ") +
                (*m_options.isSceneImage ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return line;
}

void ImagePickerWidget::render(const std::optional<AttachmentModel>& image, bool isLoading) {
    const bool sameImage = image.has_value() == m_image.has_value() && (!image || image->id == m_image->id);
    m_image = image;
    m_loading = isLoading;
    const bool showsPicture = image && !isLoading;
    if (!showsPicture || !sameImage) {
        delete m_content;
        m_content = nullptr;
        delete m_remove;
        m_remove = nullptr;
    }
    if (showsPicture && m_content == nullptr) {
        m_content = new PickedImageContent(*image, logLineFor(*image), kBoxRadius - 1, m_box);
        m_content->show();
        m_remove = new RemovePictureButton(
            [this] {
                if (m_options.onClear) {
                    m_options.onClear();
                }
            },
            m_box);
        m_remove->show();
        m_remove->raise();
    }
    m_empty->setVisible(!image && !isLoading);
    m_spinner->setVisible(isLoading);
    m_box->setCursor(!image && !isLoading ? Qt::PointingHandCursor : Qt::ArrowCursor);
    placeBoxChildren();
    m_box->update();
}

void ImagePickerWidget::placeBoxChildren() {
    if (m_spinner == nullptr) {
        return;
    }
    m_empty->setGeometry(m_box->rect());
    m_spinner->move((m_box->width() - m_spinner->width()) / 2, (m_box->height() - m_spinner->height()) / 2);
    if (m_content != nullptr) {
        m_content->setGeometry(m_box->rect().adjusted(1, 1, -1, -1));
    }
    if (m_remove != nullptr) {
        m_remove->move(m_box->width() - kRemoveButtonSide - kRemoveButtonInset, kRemoveButtonInset);
    }
}

void ImagePickerWidget::applyTheme() {
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_hint->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    m_hint->setText((texts.*m_options.hint)());
    setLabelTextColor(m_hint, theme.colorScheme.onSurfaceVariant);
    static_cast<ZunoButton*>(m_choose)->setText(texts.chooseFromLibrary());
    m_dropText->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
    m_dropText->setText(texts.uploadDragDrop());
    setLabelTextColor(m_dropText, theme.colorScheme.onSurfaceVariant);
}
