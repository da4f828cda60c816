#pragma once

#include "shared/widgets/zuno_widget.h"
#include "start/theme/zuno_text_style.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class ZunoFocusNode;

/// The kit's text field: one line (a QLineEdit) or several (a QPlainTextEdit) on the inverse-surface
/// fill, with a border only while focused. It uses the focus node it is given, else one of its own; a
/// disabled field takes no focus and tracks none. A hint taller than a field of several lines shows the
/// lines that fit whole.
class ZunoTextField : public ZunoWidget {
    Q_OBJECT

public:
    using Builder = std::function<QWidget*(bool hasFocus)>;

    struct Options {
        QString text;
        QString hintText;
        bool disabled = false;
        std::function<void(const QString&)> onChanged;
        std::function<void()> onSubmitted;
        std::optional<int> maxLines;
        /// A field of several lines fills the height it is given instead of the height of its lines.
        bool fillsHeight = false;
        QMargins contentPadding{12, 8, 12, 8};
        std::optional<QColor> cursorColor;
        double borderRadius = 8;
        std::optional<ZunoTextStyle> textStyle;
        std::optional<QColor> fillColor;
        std::optional<QColor> focusedBorderColor;
        double focusedBorderWidth = 1;
        Builder prefixBuilder;
        Builder suffixBuilder;
    };

    explicit ZunoTextField(Options options, ZunoFocusNode* focusNode = nullptr, QWidget* parent = nullptr);
    ~ZunoTextField() override;

    QString text() const;
    void setText(const QString& text);
    void setHintText(const QString& hintText);

    /// Replaces the given focus node; null makes the field use a node of its own again.
    void setFocusNode(ZunoFocusNode* focusNode);
    void setDisabled(bool disabled);

    /// The node the field tracks: the given one, its own, or null while disabled.
    ZunoFocusNode* effectiveFocusNode() const;
    /// The node the field made itself, or null.
    ZunoFocusNode* ownFocusNode() const;
    bool hasFocusFlag() const { return m_hasFocus; }
    QWidget* editor() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseFocusNode();
    void setHasFocus(bool hasFocus);
    void rebuildAffixes();
    void tap();

    Options m_options;
    QPointer<ZunoFocusNode> m_given;
    ZunoFocusNode* m_own = nullptr;
    QPointer<ZunoFocusNode> m_effective;
    QMetaObject::Connection m_focusConnection;
    bool m_hasFocus = false;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QHBoxLayout* m_row = nullptr;
    QPointer<QWidget> m_prefix;
    QPointer<QWidget> m_suffix;
};
