#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QByteArray>
#include <QMetaObject>

#include <memory>
#include <optional>

class ActionButtonWidget;
class HomeCubit;
class QLabel;
class ScreenContextService;
class ZunoSVGIcon;
struct FocusedAppInfo;
struct HomeState;

/// The input bar's chip for the context of the application the user worked in. Before a capture it is a
/// plain button, or, once the focused-application poll has named an application, a muted chip with that
/// application's icon and name; a tap captures. After a capture it shows the captured icon and label in
/// the primary colour with a control that drops the context.
class AppContextChip : public ZunoWidget {
    Q_OBJECT

public:
    enum class Look { plainButton, focusedApp, captured };

    static constexpr int kMaxWidth = 120;
    static constexpr int kHeight = 32;
    static constexpr int kIconSize = 16;
    static constexpr int kLabelCharacters = 20;

    AppContextChip(std::shared_ptr<HomeCubit> cubit, std::shared_ptr<ScreenContextService> screenContext,
                   QWidget* parent = nullptr);
    ~AppContextChip() override;

    Look look() const { return m_look; }
    /// The name or label the chip shows, before any ellipsis for want of room; empty in the plain look.
    QString labelText() const;
    /// Whether the chip shows the fallback glyph instead of the application's icon.
    bool showsFallbackIcon() const;

    /// "appName", or "appName – windowTitle" when they differ, cut to 20 characters and "…".
    static QString capturedLabel(const QString& appName, const QString& windowTitle);

    /// As wide as its whole label wants, up to kMaxWidth.
    QSize sizeHint() const override;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(const HomeState& state);
    void listen(bool on);
    void showChip(const QString& label, const std::optional<QByteArray>& iconBytes, bool captured);
    void fitLabel();

    std::shared_ptr<HomeCubit> m_cubit;
    std::shared_ptr<ScreenContextService> m_screenContext;
    std::shared_ptr<const FocusedAppInfo> m_lastReport;
    QMetaObject::Connection m_reports;
    Look m_look = Look::plainButton;
    QString m_label;
    ActionButtonWidget* m_plain = nullptr;
    QLabel* m_icon = nullptr;
    ZunoSVGIcon* m_fallbackIcon = nullptr;
    QLabel* m_name = nullptr;
    ZunoSVGIcon* m_trailing = nullptr;
};
