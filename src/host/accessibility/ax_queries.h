#pragma once

#include "platform/desktop/ax_element.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QVariant>

#include <optional>

/// The kind of pair an axGeometry read extracts.
enum class AxGeometryKind { Point = 1, Size = 2 };

/// The attribute's value; invalid when the element does not have it or does not answer.
QVariant axAttribute(const AxElement& element, const char* name);
/// The attribute taken as an element; none when absent or of another kind.
std::optional<AxElement> axElement(const AxElement& element, const char* name);
/// The attribute as a Boolean; none when absent or not a Boolean.
std::optional<bool> axBool(const AxElement& element, const char* name);
/// The attribute as a pair (x, y) or (width, height); none when absent, (0, 0) when of the other kind.
std::optional<QPointF> axGeometry(const AxElement& element, const char* name, AxGeometryKind kind);

/// Typed reads of one attribute each (AXMainWindow … AXFocused): none when absent or of another kind.
std::optional<AxElement> axMainWindow(const AxElement& element);
std::optional<AxElement> axFocusedWindow(const AxElement& element);
std::optional<AxElement> axCloseButton(const AxElement& element);
std::optional<AxElement> axMinimizeButton(const AxElement& element);
std::optional<AxElement> axZoomButton(const AxElement& element);
std::optional<AxElement> axTopLevelElement(const AxElement& element);
std::optional<AxElement> axFrontmost(const AxElement& element);
std::optional<QPointF> axPosition(const AxElement& element);
std::optional<QSizeF> axSize(const AxElement& element);
std::optional<bool> axIsMain(const AxElement& element);
std::optional<bool> axIsModal(const AxElement& element);
std::optional<bool> axIsMinimized(const AxElement& element);
std::optional<bool> axIsFocused(const AxElement& element);

/// True for an ordinary window: subrole "AXStandardWindow" with close, minimise and zoom buttons.
bool isStandardWindow(const AxElement& element);
/// The standard windows among the application's children, in order.
QList<AxElement> standardWindowsOfProcess(qint32 pid);
/// The one standard window that stands for the process: the only main one, else the application's main
/// window, else its focused window, when that is standard; none otherwise.
std::optional<AxElement> windowOfProcess(qint32 pid);
/// The application's first window, or the application element itself when it has no window list.
QList<AxElement> firstWindowOfProcess(qint32 pid);
/// True when the element belongs to the file manager that shows the desktop, and the desktop is its
/// first window.
bool isFinderDesktop(const AxElement& element);
/// The name of the application that owns the element; none when it is gone.
std::optional<QString> owningAppName(const AxElement& element);
/// "title - application name", with "Unknown Title" and "Unknown App" for what cannot be read.
QString windowDisplayTitle(const AxElement& element);
