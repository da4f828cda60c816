/*
 * Switches one content widget between filling the wrapper and sitting in a side panel that is
 * created on first use. Everything goes through applyMode, which reads the mode, the voice
 * service's load failure and the dismissed flag, then brings the layout and cards in line with
 * them. It runs at construction, on mode and failure signals, and from the failure card's buttons,
 * so it has to give the same result when repeated. Download progress takes a shorter path that
 * only updates the loading card.
 */
#include "features/home/widgets/overlay_home_wrapper.h"

#include "core/errors/detached_task.h"
#include "core/helpers/console_print.h"
#include "core/helpers/log_helper.h"
#include "core/services/native_voice_service.h"
#include "features/home/widgets/ai_input_tour.h"
#include "features/home/widgets/model_failure_notice.h"
#include "features/home/widgets/whisper_loading_indicator.h"
#include "features/voice/widgets/voice_overlay.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Loading counts as a panel mode because its indicator is a child of the panel.
bool usesSidePanel(AppMode mode) {
    return mode == AppMode::overlay || mode == AppMode::voice || mode == AppMode::loading;
}

// Rounded on the left, square on the right: the panel sits against the screen's right edge.
QPainterPath panelShape(const QRectF& rect) {
    const qreal radius = OverlayHomeWrapper::kPanelCornerRadius;
    QPainterPath rounded;
    rounded.addRoundedRect(rect, radius, radius);
    QPainterPath rightHalf;
    // The square right half covers the two rounded corners on that side. For a panel 400 wide it
    // starts at x = 200, so the left corners keep their 12 pixel radius.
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
        // Adding the content here also takes it out of the wrapper's own layout. The check keeps
        // repeated calls from adding it twice.
        if (m_bodyLayout->indexOf(content) < 0) {
            m_bodyLayout->addWidget(content);
        }
        // Changing a widget's parent hides it, so it has to be shown again.
        content->show();
    }

    /// True when it made a new indicator.
    bool showLoading(bool loading) {
        // An indicator that is already up is kept and the result is false, which lets the caller
        // connect its signals just once per indicator.
        if (loading && !m_loading) {
            m_loading = new WhisperLoadingIndicator(this);
            m_loading->show();
            centreCards();
            AIInputTour::endOver(window());
            return true;
        }
        if (!loading && m_loading) {
            // Its Cancel button may be what led here, so it goes once the press has returned.
            m_loading->hide();
            m_loading->deleteLater();
            // Cleared by hand because deleteLater leaves the object alive for now, and the next
            // call would take it for a current indicator.
            m_loading = nullptr;
        }
        return false;
    }
    WhisperLoadingIndicator* loading() const { return m_loading; }

    /// Shows the card for `message` in place of the loading indicator; an empty message takes it away.
    void showFailure(const QString& message, std::function<void()> onRetry, std::function<void()> onDismiss) {
        // A card with the same message stays, along with the callbacks it was made with; the ones
        // passed in this time are dropped. A different message replaces the card.
        if (m_failure && (message.isEmpty() || m_failure->textLabel()->text() != message)) {
            // Its own buttons take it away, so it goes once their press has returned.
            m_failure->hide();
            m_failure->deleteLater();
            m_failure = nullptr;
        }
        if (!message.isEmpty() && !m_failure) {
            m_failure = new ModelFailureNotice(message, std::move(onRetry), std::move(onDismiss), this);
            m_failure->show();
            centreCards();
            AIInputTour::endOver(window());
        }
    }
    ModelFailureNotice* failure() const { return m_failure; }

    void centreCards() {
        for (QWidget* card : {static_cast<QWidget*>(m_loading), static_cast<QWidget*>(m_failure)}) {
            if (card) {
                const QSize size = card->sizeHint();
                // In a 400 by 600 panel the centre is (199, 299), so a 200 by 100 card gets its
                // top left corner at (99, 249).
                card->setGeometry(QRect(rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
                card->raise();
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(panelShape(rect()), ZunoContextExtension::scaffoldBackgroundColor(this));
    }
    void resizeEvent(QResizeEvent* event) override {
        ZunoWidget::resizeEvent(event);
        // The mask clips the child widgets too, which painting alone cannot do. It follows the
        // size, so it is rebuilt on each resize.
        setMask(QRegion(panelShape(rect()).toFillPolygon().toPolygon()));
        centreCards();
    }

private:
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<WhisperLoadingIndicator> m_loading;
    QPointer<ModelFailureNotice> m_failure;
};

OverlayHomeWrapper::OverlayHomeWrapper(QWidget* child, AppModeNotifier* mode, NativeVoiceService* voice,
                                       QWidget* parent)
    : ZunoWidget(parent), m_mode(mode), m_voice(voice) {
    setObjectName(QStringLiteral("overlayHomeWrapper"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The content is not in any layout yet; applyMode at the end of the constructor decides where
    // it goes.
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
    if (voice) {
        connect(voice, &NativeVoiceService::loadFailureChanged, this, [this] {
            // Reset before applyMode reads it, so a new failure shows even if the user dismissed
            // the previous one.
            m_failureDismissed = false;
            applyMode();
        });
        connect(voice, &NativeVoiceService::modelDownloadChanged, this,
                &OverlayHomeWrapper::showModelDownload);
    }
    // The signals report later changes only, so the starting layout is set up here.
    applyMode();
}

ModelFailureNotice* OverlayHomeWrapper::failureNotice() const {
    return m_panel ? m_panel->failure() : nullptr;
}

bool OverlayHomeWrapper::showsSidePanel() const {
    // Asks about visibility relative to the wrapper, so the answer holds even while the window
    // itself is not shown.
    return m_panel && m_panel->isVisibleTo(this);
}

WhisperLoadingIndicator* OverlayHomeWrapper::loadingIndicator() const {
    return m_panel ? m_panel->loading() : nullptr;
}

void OverlayHomeWrapper::showModelDownload() {
    WhisperLoadingIndicator* card = loadingIndicator();
    if (!card || !m_voice) {
        return;
    }
    if (m_voice->modelDownload()) {
        card->setProgress(m_voice->modelDownload()->received, m_voice->modelDownload()->total);
    } else {
        card->clearProgress();
    }
    // The card grew or shrank by its progress lines.
    m_panel->centreCards();
}

void OverlayHomeWrapper::applyMode() {
    const AppMode mode = m_mode ? m_mode->value() : AppMode::normal;
    if (!usesSidePanel(mode)) {
        if (m_layout->indexOf(m_content) < 0) {
            // Moves the content back out of the panel. The panel is then hidden and kept for the
            // next time, while its cards are removed.
            m_layout->addWidget(m_content);
        }
        m_content->show();
        if (m_panel) {
            m_panel->hide();
            m_panel->showLoading(false);
            m_panel->showFailure({}, {}, {});
        }
        return;
    }
    if (!m_panel) {
        m_panel = new SidePanel(this);
        m_layout->addWidget(m_panel);
    }
    m_panel->hold(m_content);
    const bool loading = mode == AppMode::loading;
    // Connects only for a new indicator; otherwise each further pass in loading mode would add
    // another cancel request per press.
    if (m_panel->showLoading(loading)) {
        const QPointer<OverlayHomeWrapper> self(this);
        connect(m_panel->loading(), &WhisperLoadingIndicator::cancelRequested, this, [self] {
            if (self && self->m_voice) {
                detach(self->m_voice->cancelModelDownload());
            }
        });
    }
    // Comes after showLoading so that a new indicator starts with the progress already reached.
    showModelDownload();
    // The empty string stands for no card: without a voice service or a failure, during loading,
    // or after the user dismissed it. The dismissal outlasts mode changes, so reopening the panel
    // does not bring the card back.
    const QString failure = m_voice && m_voice->loadFailure() && !loading && !m_failureDismissed
                                ? m_voice->loadFailure()->message
                                : QString();
    const QPointer<OverlayHomeWrapper> self(this);
    m_panel->showFailure(
        failure,
        [self] {
            if (self && self->m_voice) {
                // Set before startListening, so that a failure reported during that call can clear
                // it again and show its card. If none is, applyMode finds the flag set and removes
                // the old card.
                self->m_failureDismissed = true;
                detach(self->m_voice->startListening());
                self->applyMode();
            }
        },
        [self] {
            if (self) {
                self->m_failureDismissed = true;
                self->applyMode();
            }
        });
    m_panel->show();
}
