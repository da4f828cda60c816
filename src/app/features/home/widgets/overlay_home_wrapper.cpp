#include "features/home/widgets/overlay_home_wrapper.h"

#include "core/helpers/console_print.h"
#include "core/helpers/log_helper.h"
#include "features/home/widgets/whisper_loading_indicator.h"
#include "features/voice/widgets/voice_overlay.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

bool usesSidePanel(AppMode mode) {
    return mode == AppMode::overlay || mode == AppMode::voice || mode == AppMode::loading;
}

// Rounded on the left, square on the right: the panel sits against the screen's right edge.
QPainterPath panelShape(const QRectF& rect) {
    const qreal radius = OverlayHomeWrapper::kPanelCornerRadius;
    QPainterPath rounded;
    rounded.addRoundedRect(rect, radius, radius);
    QPainterPath rightHalf;
    rightHalf.addRect(rect.adjusted(rect.width() / 2, 0, 0, 0));
    return rounded.united(rightHalf);
}

}  // namespace

// The side panel's box: the scaffold colour under a transparent page scaffold whose body holds the
// content, everything clipped to the panel's corners. Its shadow would fall left of the view, which
// the box fills, so it is not drawn.
class OverlayHomeWrapper::SidePanel : public ZunoWidget {
public:
    explicit SidePanel(QWidget* parent) : ZunoWidget(parent) {
        setObjectName(QStringLiteral("overlaySidePanel"));
        m_body = new QWidget;
        m_bodyLayout = new QVBoxLayout(m_body);
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
        ZunoScaffold::Options options;
        options.body = m_body;
        options.backgroundColor = QColor(Qt::transparent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ZunoScaffold(options, this));
    }

    void hold(QWidget* content) {
        if (m_bodyLayout->indexOf(content) < 0) {
            m_bodyLayout->addWidget(content);
        }
        content->show();
    }

    void showLoading(bool loading) {
        if (loading && !m_loading) {
            m_loading = new WhisperLoadingIndicator(this);
            m_loading->show();
            centreLoading();
        } else if (!loading && m_loading) {
            delete m_loading;
        }
    }
    WhisperLoadingIndicator* loading() const { return m_loading; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(panelShape(rect()), ZunoContextExtension::scaffoldBackgroundColor(this));
    }
    void resizeEvent(QResizeEvent* event) override {
        ZunoWidget::resizeEvent(event);
        setMask(QRegion(panelShape(rect()).toFillPolygon().toPolygon()));
        centreLoading();
    }

private:
    void centreLoading() {
        if (m_loading) {
            const QSize size = m_loading->sizeHint();
            m_loading->setGeometry(
                QRect(rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
            m_loading->raise();
        }
    }

    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<WhisperLoadingIndicator> m_loading;
};

OverlayHomeWrapper::OverlayHomeWrapper(QWidget* child, AppModeNotifier* mode, NativeVoiceService* voice,
                                       QWidget* parent)
    : ZunoWidget(parent), m_mode(mode) {
    setObjectName(QStringLiteral("overlayHomeWrapper"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("OverlayContent"));
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(child);
    if (voice) {
        new VoiceOverlay(
            *voice,
            [](const QString& text) {
                consolePrint(QStringLiteral("✅ Recognized text: %1 characters").arg(text.size()));
                logDebug(QStringLiteral("✅ Recognized text: ") + text);
            },
            this);
    }
    if (m_mode) {
        connect(m_mode, &AppModeNotifier::changed, this, &OverlayHomeWrapper::applyMode);
    }
    applyMode();
}

bool OverlayHomeWrapper::showsSidePanel() const {
    return m_panel && m_panel->isVisibleTo(this);
}

WhisperLoadingIndicator* OverlayHomeWrapper::loadingIndicator() const {
    return m_panel ? m_panel->loading() : nullptr;
}

void OverlayHomeWrapper::applyMode() {
    const AppMode mode = m_mode ? m_mode->value() : AppMode::normal;
    if (!usesSidePanel(mode)) {
        if (m_layout->indexOf(m_content) < 0) {
            m_layout->addWidget(m_content);
        }
        m_content->show();
        if (m_panel) {
            m_panel->hide();
            m_panel->showLoading(false);
        }
        return;
    }
    if (!m_panel) {
        m_panel = new SidePanel(this);
        m_layout->addWidget(m_panel);
    }
    m_panel->hold(m_content);
    m_panel->showLoading(mode == AppMode::loading);
    m_panel->show();
}
