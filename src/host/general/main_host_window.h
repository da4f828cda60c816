#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "engine/engine_view.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppDelegate;
class BinaryMessenger;
class MethodChannel;
struct MethodCall;

/// The host's normal window. It shows the engine's view but never owns it: the view moves between this
/// window and the overlay panel and belongs to the engine. The window serves the overlay channel,
/// through which the App shows and hides the panel, goes back to this window and reads the focused
/// application.
class MainHostWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr char overlayChannelName[] = "com.halvorix.overlay";

    explicit MainHostWindow(EngineView& view);
    ~MainHostWindow() override;

    /// Opens the overlay channel on `messenger`, replacing one opened before.
    void setupOverlayChannel(BinaryMessenger& messenger);
    /// Answers one call of the overlay channel.
    QCoro::Task<QVariant> handleOverlayCall(const MethodCall& call);
    MethodChannel* methodChannel() const { return m_methodChannel.get(); }

    /// The delegate that carries out the channel's window operations; calls fail as not implemented
    /// while none is set.
    void setAppDelegate(AppDelegate* delegate);

    /// Shows `view` filling the window.
    void setContentView(EngineView* view);
    EngineView* contentView() const { return m_view; }

    /// Puts back the ordinary decorated window after overlay mode.
    void restoreNormalAppearance();

    /// The image as PNG, or nothing when it is empty or cannot be encoded.
    static std::optional<QByteArray> iconPngData(const QImage& image);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVariant focusedAppInfo();

    QPointer<EngineView> m_view;
    AppDelegate* appDelegate() const;

    // Held as QObject so this header needs no AppDelegate.
    QPointer<QObject> m_delegate;
    std::unique_ptr<MethodChannel> m_methodChannel;
};
