/*
 * Turns a widget into a display type and a text scale. The widget's window gives the width and its
 * theme gives the platform; displayTypeFor() compares the two, and the other queries build on its
 * answer. Nothing is cached, so a caller must ask again after a resize.
 */
#include "start/theme/layout_helper.h"

#include "start/theme/zuno_context_extension.h"

#include <QWidget>

QString toString(DisplayType type) {
    return type == DisplayType::mobile ? QStringLiteral("DisplayType.mobile")
                                       : QStringLiteral("DisplayType.desktop");
}

DisplayType LayoutHelper::displayTypeFor(double width, TargetPlatform platform) {
    const bool handheld = platform == TargetPlatform::android || platform == TargetPlatform::iOS;
    // A width of 700 is desktop on linuxDesktop but mobile on android; TargetPlatform::fuchsia
    // counts with the desktops.
    const double threshold = handheld ? kHandheldThreshold : kDesktopThreshold;
    return width >= threshold ? DisplayType::desktop : DisplayType::mobile;
}

DisplayType LayoutHelper::displayTypeOf(const QWidget* context) {
    return displayTypeFor(windowWidthOf(context), ZunoContextExtension::theme(context).platform);
}

bool LayoutHelper::isDisplayMobile(const QWidget* context) {
    return displayTypeOf(context) == DisplayType::mobile;
}

bool LayoutHelper::isDisplayDesktop(const QWidget* context) {
    return displayTypeOf(context) == DisplayType::desktop;
}

double LayoutHelper::textScaleFor(DisplayType type) {
    return type == DisplayType::mobile ? kMobileTextScale : kDesktopTextScale;
}

double LayoutHelper::textScaleOf(const QWidget* context) {
    return textScaleFor(displayTypeOf(context));
}

int LayoutHelper::windowWidthOf(const QWidget* context) {
    // Without a widget the width is 0, which is below both thresholds and so reads as mobile.
    return context ? context->window()->width() : 0;
}
