#pragma once

#include "start/theme/display_type.h"
#include "start/theme/target_platform.h"

class QWidget;

/// The one display-type rule every screen follows, read afresh from the widget's window on each call.
class LayoutHelper {
public:
    static constexpr double kHandheldThreshold = 840;
    static constexpr double kDesktopThreshold = 600;
    static constexpr double kMobileTextScale = 0.82;
    static constexpr double kDesktopTextScale = 0.9;

    /// Desktop when `width` reaches 840 on Android and iOS or 600 elsewhere; mobile otherwise, NaN included.
    static DisplayType displayTypeFor(double width, TargetPlatform platform);
    /// The display type of the window that holds `context`, on the platform of its theme.
    static DisplayType displayTypeOf(const QWidget* context);
    static bool isDisplayMobile(const QWidget* context);
    static bool isDisplayDesktop(const QWidget* context);

    /// The factor every text style is scaled by: 0.82 on mobile, 0.9 on desktop.
    static double textScaleFor(DisplayType type);
    static double textScaleOf(const QWidget* context);

    /// The logical width of the window that holds `context`.
    static int windowWidthOf(const QWidget* context);
};
