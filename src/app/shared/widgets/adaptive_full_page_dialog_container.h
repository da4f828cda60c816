#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

class QScrollArea;
class QVBoxLayout;
class ZunoMobileAppBar;
class ZunoSVGIcon;

/// Shows a dialog's content as a centred 424-wide card with a close button from 700 wide upwards, and as
/// a full page with an app bar below; resizing across 700 swaps the form. `onClose` pops the dialog.
class AdaptiveFullPageDialogContainer : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kDialogWidth = 424;
    static constexpr int kBreakpoint = 700;
    static constexpr int kMargin = 12;

    enum class Form { card, page };

    AdaptiveFullPageDialogContainer(QWidget* content, QWidget* title, std::function<void()> onClose,
                                    QWidget* parent = nullptr);

    Form form() const { return m_form; }
    /// The card of the card form (null in the page form).
    QWidget* card() const { return m_card; }
    ZunoMobileAppBar* appBar() const { return m_appBar; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(Form form);
    void placeCard();

    QWidget* m_content;
    QWidget* m_title;
    std::function<void()> m_onClose;
    Form m_form = Form::page;
    bool m_built = false;
    QWidget* m_frame = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_closeButton = nullptr;
    ZunoSVGIcon* m_closeIcon = nullptr;
    ZunoMobileAppBar* m_appBar = nullptr;
};
