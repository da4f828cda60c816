/*
 * Shows how much of the recording storage is used, with colours and controls that grow more urgent
 * as it fills. showReport stores a report and reveals the card, showFeedback stores the advice in
 * its label, and both end in render, which derives everything else from the stored report. Fonts
 * are set in applyTheme and colours in render, so a theme change passes through both. Until a
 * report exists, render returns at once and the card stays hidden.
 */
#include "features/discovery/widgets/transcription_storage_card.h"

#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_button.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBarHeight = 8;
constexpr double kFaintTint = 0.08;
constexpr double kVeryFaintTint = 0.04;
constexpr float kDimmedIcon = 0.6f;

}  // namespace

// A thin rounded progress bar that paints itself. It also serves as the store for barValue and
// barColor, which read back what render last set.
class TranscriptionStorageCard::Bar : public QWidget {
public:
    explicit Bar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("storageProgress"));
        setFixedHeight(kBarHeight);
    }

    // Takes `value` as it comes; the caller keeps it within 0 to 1, since paintEvent multiplies
    // the width by it.
    void set(double value, QColor fill, QColor track) {
        m_value = value;
        m_fill = std::move(fill);
        m_track = std::move(track);
        update();
    }
    double value() const { return m_value; }
    const QColor& fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Half the height makes the ends round: 4 for a bar 8 high.
        const double radius = height() / 2.0;
        painter.setBrush(m_track);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The track is painted first and the filled part over it. At a width of 200 and a value of
        // 0.25 the fill is 50 wide; at 0 it is skipped.
        if (m_value > 0) {
            painter.setBrush(m_fill);
            painter.drawRoundedRect(QRectF(0, 0, width() * m_value, height()), radius, radius);
        }
    }

private:
    double m_value = 0;
    QColor m_fill;
    QColor m_track;
};

TranscriptionStorageCard::TranscriptionStorageCard(QWidget* parent) : TranscriptionCardFrame(parent) {
    setObjectName(QStringLiteral("storageCard"));
    column()->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = ZunoSVGIcon::passive(ZunoGlyph::storage, 20, this);
    m_icon->setObjectName(QStringLiteral("storageIcon"));
    header->addWidget(m_icon);
    m_title = new QLabel(QStringLiteral("Storage Usage"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("storageTitle"));
    header->addWidget(m_title, 1);
    m_cleanup = new ZunoTextButton(
        QStringLiteral("Cleanup"), [this] { Q_EMIT cleanupRequested(); }, this);
    m_cleanup->setObjectName(QStringLiteral("storageCleanupButton"));
    header->addWidget(m_cleanup);
    column()->addLayout(header);

    m_bar = new Bar(this);
    column()->addWidget(m_bar);

    auto* figures = new QHBoxLayout;
    m_files = new QLabel(this);
    m_files->setTextFormat(Qt::PlainText);
    m_files->setObjectName(QStringLiteral("storageFiles"));
    figures->addWidget(m_files);
    figures->addStretch();
    m_usage = new QLabel(this);
    m_usage->setTextFormat(Qt::PlainText);
    m_usage->setObjectName(QStringLiteral("storageUsage"));
    figures->addWidget(m_usage);
    column()->addLayout(figures);

    m_feedback = new QLabel(this);
    m_feedback->setTextFormat(Qt::PlainText);
    m_feedback->setObjectName(QStringLiteral("storageFeedback"));
    m_feedback->setWordWrap(true);
    column()->addWidget(m_feedback);

    // Hidden until showReport. The applyTheme call after it sets the fonts, while its render does
    // nothing yet for lack of a report.
    setVisible(false);
    applyTheme();
}

// The ratio is tested first, so 0.96 is critical even if isNearLimit is false. Below
// kCriticalRatio the report's own flag decides, so 0.9 without the flag is still normal.
TranscriptionStorageCard::Level TranscriptionStorageCard::levelOf(const StorageInfo& info) {
    if (info.usageRatio >= kCriticalRatio) {
        return Level::critical;
    }
    return info.isNearLimit ? Level::nearLimit : Level::normal;
}

TranscriptionStorageCard::Level TranscriptionStorageCard::level() const {
    return m_report ? levelOf(*m_report) : Level::normal;
}

double TranscriptionStorageCard::barValue() const {
    return m_bar->value();
}

QColor TranscriptionStorageCard::barColor() const {
    return m_bar->fill();
}

// The report must be stored before render, which reads it from m_report.
void TranscriptionStorageCard::showReport(const StorageInfo& info) {
    m_report = info;
    setVisible(true);
    render();
}

// Advice that arrives before the first report is kept in the label and appears once a report is
// near the limit or critical. An empty message hides the line.
void TranscriptionStorageCard::showFeedback(const QString& message) {
    m_feedback->setText(message);
    render();
}

void TranscriptionStorageCard::applyTheme() {
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, texts.titleSmall.withWeight(QFont::DemiBold)));
    for (QLabel* label : {m_files, m_usage, m_feedback}) {
        label->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    }
    // Colours depend on the theme too, so they are renewed here with the fonts.
    render();
}

void TranscriptionStorageCard::render() {
    if (!m_report) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);
    const Level shown = level();
    const bool warn = shown != Level::normal;

    // These are the values for the normal level; the branches below override what differs. Near
    // the limit the bar keeps the primary colour, and it turns to the error colour when critical.
    QColor accent = colors.primary;
    QColor iconColor = colors.onSurface;
    iconColor.setAlphaF(kDimmedIcon);
    ZunoGlyph glyph = ZunoGlyph::storage;
    QColor titleColor = colors.onSurface;
    if (shown == Level::critical) {
        accent = colors.error;
        iconColor = colors.error;
        titleColor = colors.error;
        glyph = ZunoGlyph::warning;
        setTint(colors.error, kFaintTint);
    } else if (shown == Level::nearLimit) {
        iconColor = colors.primary;
        titleColor = colors.primary;
        glyph = ZunoGlyph::info;
        setTint(extra != nullptr ? extra->yellow : ColorsExtension::standard().yellow, kFaintTint);
    } else {
        // Each branch sets a tint, so the one from an earlier level doesn't remain when usage
        // drops.
        setTint(colors.primary, kVeryFaintTint);
    }
    m_icon->setGlyph(glyph);
    m_icon->setColor(iconColor);
    setLabelTextColor(m_title, titleColor);
    // Cleanup is offered near the limit and at the critical level, not before.
    m_cleanup->setVisible(warn);

    QColor track = colors.onSurface;
    track.setAlphaF(0.12f);
    // A ratio above 1, say 1.3, fills the bar exactly instead of running past its end. The level
    // is still judged by the unclamped ratio.
    m_bar->set(std::clamp(m_report->usageRatio, 0.0, 1.0), accent, track);

    QColor dimmed = colors.onSurface;
    dimmed.setAlphaF(0.7f);
    m_files->setText(QStringLiteral("%1 files").arg(m_report->totalFiles));
    setLabelTextColor(m_files, dimmed);
    // The budget isn't in the report and is derived as used plus available: 40 used and 60
    // available give "40MB / 100MB".
    m_usage->setText(QStringLiteral("%1MB / %2MB")
                         .arg(m_report->totalSizeMB)
                         .arg(m_report->totalSizeMB + m_report->availableSpaceMB));
    setLabelTextColor(m_usage, dimmed);
    // Back at the normal level the advice is hidden but its text is kept, so it shows again at the
    // next warning unless replaced.
    m_feedback->setVisible(warn && !m_feedback->text().isEmpty());
    setLabelTextColor(m_feedback, shown == Level::critical ? colors.error : colors.primary);
}
