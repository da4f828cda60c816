#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

typedef struct _AtspiAccessible AtspiAccessible;

/// Attribute names an AxElement answers.
namespace AxAttribute {
constexpr char kRole[] = "AXRole";
constexpr char kSubrole[] = "AXSubrole";
constexpr char kTitle[] = "AXTitle";
constexpr char kValue[] = "AXValue";
constexpr char kChildren[] = "AXChildren";
constexpr char kParent[] = "AXParent";
constexpr char kWindows[] = "AXWindows";
constexpr char kPosition[] = "AXPosition";
constexpr char kSize[] = "AXSize";
constexpr char kMain[] = "AXMain";
constexpr char kMainWindow[] = "AXMainWindow";
constexpr char kFocusedWindow[] = "AXFocusedWindow";
constexpr char kFocused[] = "AXFocused";
constexpr char kFocusedUIElement[] = "AXFocusedUIElement";
constexpr char kMinimized[] = "AXMinimized";
constexpr char kModal[] = "AXModal";
constexpr char kFrontmost[] = "AXFrontmost";
constexpr char kTopLevelElement[] = "AXTopLevelUIElement";
constexpr char kCloseButton[] = "AXCloseButton";
constexpr char kMinimizeButton[] = "AXMinimizeButton";
constexpr char kZoomButton[] = "AXZoomButton";
constexpr char kStandardWindowSubrole[] = "AXStandardWindow";
}  // namespace AxAttribute

/// Where an accessible lives on the accessibility bus.
struct AxBusObject {
    QByteArray busName;
    QByteArray path;
};

/// An element of another application's interface: the application of a process, one of its X11 client
/// windows, or an AT-SPI accessible inside a window. Windows come from the window manager, so an
/// application without an accessibility tree still has them. Positions are global, top-left origin.
class AxElement {
public:
    enum class Kind { Application, Window, Accessible };

    /// How long one call to another application may take; a hung one would otherwise freeze the caller.
    static constexpr int kCallTimeoutMs = 1500;

    /// An element of no process that answers nothing; what QVariant and containers start from.
    AxElement() = default;
    AxElement(const AxElement& other);
    AxElement(AxElement&& other) noexcept;
    AxElement& operator=(AxElement other) noexcept;
    ~AxElement();

    /// The element standing for the application of `pid`.
    static AxElement application(qint32 pid);
    /// The element of an X11 client window; `knownPid`, when given, still answers pid() once the window is
    /// gone.
    static AxElement window(std::uint32_t windowId, qint32 knownPid = 0);
    /// The element of an AT-SPI accessible; takes its own reference.
    static AxElement accessible(AtspiAccessible* accessible);

    Kind kind() const { return m_kind; }
    /// The X11 window id of a Window element, else 0.
    std::uint32_t windowId() const { return m_kind == Kind::Window ? m_windowId : 0; }
    /// The process that owns the element; none when it is gone or does not say.
    std::optional<qint32> pid() const;
    /// The attribute's value: QString, bool, double, QPointF, QSizeF, AxElement or QList<AxElement>.
    /// Invalid when the element does not have the attribute or does not answer.
    QVariant attribute(const QString& name) const;
    /// The bus name and object path of an Accessible element; none for the other kinds.
    std::optional<AxBusObject> busObject() const;
    /// Stable for the life of the element: the window id, or the accessible's bus name and path.
    std::size_t hash() const;

    bool operator==(const AxElement& other) const;

private:
    QVariant applicationAttribute(const QString& name) const;
    QVariant windowAttribute(const QString& name) const;
    QVariant accessibleAttribute(const QString& name) const;

    Kind m_kind = Kind::Application;
    qint32 m_pid = 0;
    std::uint32_t m_windowId = 0;
    AtspiAccessible* m_accessible = nullptr;
};

Q_DECLARE_METATYPE(AxElement)
