#pragma once

#include "features/discovery/widgets/transcription_card_frame.h"

#include "core/services/transcription/storage_info.h"

#include <QString>

#include <optional>

class QLabel;
class ZunoSVGIcon;
class ZunoTextButton;

/// How full the recordings' storage budget is: an icon and "Storage Usage" with "Cleanup" when near the
/// limit, a bar of the usage ratio, the file count and "<used>MB / <budget>MB", and near the limit the
/// recorder's advice. It takes no room until the first report has arrived.
class TranscriptionStorageCard : public TranscriptionCardFrame {
    Q_OBJECT

public:
    enum class Level { normal, nearLimit, critical };

    static constexpr double kCriticalRatio = 0.95;

    explicit TranscriptionStorageCard(QWidget* parent = nullptr);

    /// Draws `info`; the advice shown before stays until `showFeedback` replaces it.
    void showReport(const StorageInfo& info);
    /// The advice for the report shown; kept only near the limit.
    void showFeedback(const QString& message);

    const std::optional<StorageInfo>& report() const { return m_report; }
    Level level() const;
    /// The bar's filled share, 0…1.
    double barValue() const;
    QColor barColor() const;

    static Level levelOf(const StorageInfo& info);

Q_SIGNALS:
    void cleanupRequested();

protected:
    void applyTheme() override;

private:
    class Bar;

    void render();

    std::optional<StorageInfo> m_report;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
    ZunoTextButton* m_cleanup = nullptr;
    Bar* m_bar = nullptr;
    QLabel* m_files = nullptr;
    QLabel* m_usage = nullptr;
    QLabel* m_feedback = nullptr;
};
