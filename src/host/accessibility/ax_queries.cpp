#include "host/accessibility/ax_queries.h"

#include "platform/desktop/x11_workspace.h"

QVariant axAttribute(const AxElement& element, const char* name) {
    return element.attribute(QString::fromLatin1(name));
}

std::optional<AxElement> axElement(const AxElement& element, const char* name) {
    const QVariant value = axAttribute(element, name);
    if (value.metaType() != QMetaType::fromType<AxElement>()) {
        return std::nullopt;
    }
    return value.value<AxElement>();
}

std::optional<bool> axBool(const AxElement& element, const char* name) {
    const QVariant value = axAttribute(element, name);
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QPointF> axGeometry(const AxElement& element, const char* name, AxGeometryKind kind) {
    const QVariant value = axAttribute(element, name);
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (kind == AxGeometryKind::Point && value.metaType() == QMetaType::fromType<QPointF>()) {
        return value.toPointF();
    }
    if (kind == AxGeometryKind::Size && value.metaType() == QMetaType::fromType<QSizeF>()) {
        const QSizeF size = value.toSizeF();
        return QPointF(size.width(), size.height());
    }
    return QPointF(0, 0);
}

std::optional<AxElement> axMainWindow(const AxElement& element) {
    return axElement(element, AxAttribute::kMainWindow);
}

std::optional<AxElement> axFocusedWindow(const AxElement& element) {
    return axElement(element, AxAttribute::kFocusedWindow);
}

std::optional<AxElement> axCloseButton(const AxElement& element) {
    return axElement(element, AxAttribute::kCloseButton);
}

std::optional<AxElement> axMinimizeButton(const AxElement& element) {
    return axElement(element, AxAttribute::kMinimizeButton);
}

std::optional<AxElement> axZoomButton(const AxElement& element) {
    return axElement(element, AxAttribute::kZoomButton);
}

std::optional<AxElement> axTopLevelElement(const AxElement& element) {
    return axElement(element, AxAttribute::kTopLevelElement);
}

std::optional<AxElement> axFrontmost(const AxElement& element) {
    return axElement(element, AxAttribute::kFrontmost);
}

std::optional<QPointF> axPosition(const AxElement& element) {
    return axGeometry(element, AxAttribute::kPosition, AxGeometryKind::Point);
}

std::optional<QSizeF> axSize(const AxElement& element) {
    const std::optional<QPointF> pair = axGeometry(element, AxAttribute::kSize, AxGeometryKind::Size);
    return pair ? std::optional<QSizeF>(QSizeF(pair->x(), pair->y())) : std::nullopt;
}

std::optional<bool> axIsMain(const AxElement& element) {
    return axBool(element, AxAttribute::kMain);
}

std::optional<bool> axIsModal(const AxElement& element) {
    return axBool(element, AxAttribute::kModal);
}

std::optional<bool> axIsMinimized(const AxElement& element) {
    return axBool(element, AxAttribute::kMinimized);
}

std::optional<bool> axIsFocused(const AxElement& element) {
    return axBool(element, AxAttribute::kFocused);
}

bool isStandardWindow(const AxElement& element) {
    if (axAttribute(element, AxAttribute::kSubrole).toString() !=
        QLatin1String(AxAttribute::kStandardWindowSubrole)) {
        return false;
    }
    return axCloseButton(element) && axMinimizeButton(element) && axZoomButton(element);
}

QList<AxElement> standardWindowsOfProcess(qint32 pid) {
    const QVariant children = axAttribute(AxElement::application(pid), AxAttribute::kChildren);
    QList<AxElement> windows;
    if (children.metaType() != QMetaType::fromType<QList<AxElement>>()) {
        return windows;
    }
    const QList<AxElement> elements = children.value<QList<AxElement>>();
    for (const AxElement& child : elements) {
        if (isStandardWindow(child)) {
            windows.append(child);
        }
    }
    return windows;
}

std::optional<AxElement> windowOfProcess(qint32 pid) {
    const QList<AxElement> windows = standardWindowsOfProcess(pid);
    QList<AxElement> mainWindows;
    for (const AxElement& window : windows) {
        if (axIsMain(window) == true) {
            mainWindows.append(window);
        }
    }
    if (mainWindows.size() == 1) {
        return mainWindows.first();
    }
    const AxElement application = AxElement::application(pid);
    const auto standardMatch =
        [&windows](const std::optional<AxElement>& candidate) -> std::optional<AxElement> {
        if (!candidate) {
            return std::nullopt;
        }
        for (const AxElement& window : windows) {
            if (window.hash() == candidate->hash()) {
                return candidate;
            }
        }
        return std::nullopt;
    };
    if (std::optional<AxElement> main = standardMatch(axMainWindow(application))) {
        return main;
    }
    return standardMatch(axFocusedWindow(application));
}

QList<AxElement> firstWindowOfProcess(qint32 pid) {
    const AxElement application = AxElement::application(pid);
    const QVariant windows = axAttribute(application, AxAttribute::kWindows);
    if (windows.metaType() != QMetaType::fromType<QList<AxElement>>()) {
        return {application};
    }
    return windows.value<QList<AxElement>>().mid(0, 1);
}

bool isFinderDesktop(const AxElement& element) {
    const std::optional<qint32> pid = element.pid();
    if (!pid) {
        return false;
    }
    const std::optional<RunningApplication> fileManager = X11Workspace::shared().desktopOwner();
    if (!fileManager || fileManager->pid != *pid) {
        return false;
    }
    const QList<AxElement> first = firstWindowOfProcess(*pid);
    return !first.isEmpty() &&
           axAttribute(first.first(), AxAttribute::kRole).toString() == QLatin1String("AXScrollArea");
}

std::optional<QString> owningAppName(const AxElement& element) {
    const std::optional<qint32> pid = element.pid();
    if (!pid) {
        return std::nullopt;
    }
    const std::optional<RunningApplication> application = X11Workspace::shared().applicationWithPid(*pid);
    if (!application || application->name.isEmpty()) {
        return std::nullopt;
    }
    return application->name;
}

QString windowDisplayTitle(const AxElement& element) {
    const QVariant title = axAttribute(element, AxAttribute::kTitle);
    const QString shownTitle = title.metaType() == QMetaType::fromType<QString>()
                                   ? title.toString()
                                   : QStringLiteral("Unknown Title");
    return shownTitle + QStringLiteral(" - ") +
           owningAppName(element).value_or(QStringLiteral("Unknown App"));
}
