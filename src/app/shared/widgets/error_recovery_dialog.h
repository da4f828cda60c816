#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;

/// A failure of the transcription page with its advice: an icon and a colour chosen by the title, the
/// message, an optional list of steps, and the actions Cancel, Open Settings, Clean Up and Try Again.
/// A tap outside leaves it open. Every action closes it first; then all but Cancel run their callback.
class ErrorRecoveryDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    struct Options {
        std::optional<QStringList> recoverySteps;
        std::function<void()> onOpenSettings;
        std::function<void()> onCleanupStorage;
        bool showSettingsButton = false;
        bool showCleanupButton = false;
    };

    /// The ids the dialog closes with, in button order.
    static constexpr char kCancel[] = "cancel";
    static constexpr char kOpenSettings[] = "openSettings";
    static constexpr char kCleanUp[] = "cleanUp";
    static constexpr char kTryAgain[] = "tryAgain";

    static constexpr int kMaxCardWidth = 440;
    static constexpr int kIconSize = 24;

    ErrorRecoveryDialog(QString title, QString message, Options options, QWidget* parent = nullptr);

    /// Opens the dialog over the window of `context` through Dialogs and completes once it has closed
    /// and the chosen callback has been started.
    static QCoro::Task<> show(QWidget* context, QString title, QString message, std::function<void()> onRetry,
                              Options options);

    /// The glyph and its colour role ("orange", "red", "purple", "blue") for `title`, compared whole in
    /// lower case.
    static std::pair<ZunoGlyph, QString> iconFor(const QString& title);

    /// The ids of the buttons shown, left to right.
    const QStringList& actionIds() const { return m_actionIds; }

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kCardRadius; }
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr double kCardRadius = 28;

    void addAction(const QString& id, const QString& text, bool emphasised);

    QWidget* m_card = nullptr;
    QString m_iconRole;
    QLabel* m_title = nullptr;
    QList<QLabel*> m_bodyLabels;
    QLabel* m_stepsHeading = nullptr;
    QList<QWidget*> m_buttons;
    QStringList m_actionIds;
};
