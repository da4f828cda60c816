#include "shared/widgets/zuno_bottom_sheet.h"

#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ZunoBottomSheet* ZunoBottomSheet::show(QWidget* context, QWidget* content, Options options) {
    QWidget* window = context != nullptr ? context->window() : nullptr;
    if (window == nullptr) {
        delete content;
        return nullptr;
    }
    auto* sheet = new ZunoBottomSheet(content, std::move(options), window);
    sheet->QWidget::show();
    sheet->raise();
    sheet->setFocus();
    return sheet;
}

ZunoBottomSheet::ZunoBottomSheet(QWidget* content, Options options, QWidget* window)
    : ZunoWidget(window), m_options(std::move(options)), m_content(content) {
    setObjectName(m_options.objectName);
    setFocusPolicy(Qt::StrongFocus);
    m_content->setParent(this);
    setGeometry(window->rect());
    window->installEventFilter(this);
    m_content->installEventFilter(this);
    placePanel();
}

QRect ZunoBottomSheet::panelGeometry() const {
    const int most = qRound(height() * m_options.maxHeightFraction);
    const int wanted =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width()) : m_content->sizeHint().height();
    const int panelHeight = std::clamp(wanted, 0, most);
    return {0, height() - panelHeight, width(), panelHeight};
}

void ZunoBottomSheet::placePanel() {
    m_content->setGeometry(panelGeometry());
    update();
}

void ZunoBottomSheet::finish(bool answer) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    hide();
    Q_EMIT finished(answer);
    deleteLater();
}

void ZunoBottomSheet::finishWith(const QVariant& result) {
    if (m_finished) {
        return;
    }
    m_result = result;
    finish(true);
}

ZunoBottomSheet* ZunoBottomSheet::of(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (auto* sheet = qobject_cast<ZunoBottomSheet*>(const_cast<QWidget*>(at))) {
            return sheet;
        }
    }
    return nullptr;
}

void ZunoBottomSheet::paintEvent(QPaintEvent*) {
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.barrierColor);
    if (m_options.transparent) {
        return;
    }
    const QRectF panel = panelGeometry();
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(panel, kRadius, kRadius);
    // Only the top corners are round: the bottom ones sit on the window's edge.
    shape.addRect(panel.adjusted(0, kRadius, 0, 0));
    painter.fillPath(shape.simplified(), theme.colorScheme.surface);
}

void ZunoBottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!panelGeometry().contains(event->position().toPoint())) {
        finish(false);
        return;
    }
    event->accept();
}

void ZunoBottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        return;
    }
    event->accept();
}

void ZunoBottomSheet::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placePanel();
}

bool ZunoBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        placePanel();
    }
    return ZunoWidget::eventFilter(watched, event);
}
