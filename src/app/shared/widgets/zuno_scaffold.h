#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

class ZunoMobileAppBar;
class QVBoxLayout;

/// The page frame: from 700 wide upwards it shows the body, below 700 the secondary body when there is
/// one; a tap that no control takes clears the focus of a text field.
class ZunoScaffold : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kBreakpoint = 700;

    struct Options {
        QWidget* body = nullptr;
        QWidget* secondaryBody = nullptr;
        std::optional<QColor> backgroundColor;
        int breakpointWidth = kBreakpoint;
        ZunoMobileAppBar* appBar = nullptr;
        QWidget* bottomNavigationBar = nullptr;
        QWidget* floatingElement = nullptr;
        bool resizeToAvoidBottomInset = false;
    };

    explicit ZunoScaffold(Options options, QWidget* parent = nullptr);

    /// The app bar the transcription page shows: titled "Audio Transcription" on a mobile-sized window,
    /// none on desktop.
    static ZunoMobileAppBar* getAppBar(const QWidget* context, std::function<void()> onBack);

    /// The widget shown now: the body, or the secondary body below the breakpoint.
    QWidget* shownContent() const;
    /// The colour the scaffold stands on: the given one, else the theme's scaffold background.
    QColor backgroundColor() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFloating();

    Options m_options;
    QVBoxLayout* m_slot = nullptr;
};
