#pragma once

#include "shared/enums/message_type.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

/// The toast card: a kind icon and title with a close control, an optional selectable message of up to
/// four lines and an optional outlined retry button. It takes its theme and texts from `context`.
class ZunoMessageToast : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        MessageType type = MessageType::info;
        std::optional<QString> message;
        std::function<void()> onRetry;
        std::optional<QString> retryLabel;
        /// The widget whose theme and texts style the card; the card's own parent when null.
        QPointer<QWidget> context;
    };

    static constexpr int kWidth = 376;
    static constexpr int kWidthWithMessage = 450;
    static constexpr int kOuterMargin = 16;
    static constexpr int kMaxMessageLines = 4;

    /// `dismissAll` closes every toast on screen; the close control and the retry button call it.
    ZunoMessageToast(Options options, std::function<void()> dismissAll, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    /// The colour of the kind: secondary, red, onPrimary or orange.
    QColor kindColor() const;
    /// The card's visible width, without the outer margin.
    int cardWidth() const;
    /// The close control or the retry button at the screen point `global`; null elsewhere on the card.
    QWidget* buttonAt(const QPoint& global) const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    const QWidget* themeContext() const;

    Options m_options;
    std::function<void()> m_dismissAll;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QList<QWidget*> m_buttons;
    class ZunoSVGIcon* m_icon = nullptr;
};
