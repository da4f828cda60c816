#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <optional>

class QLabel;

/// The dashed box lists show when they have nothing to show: an icon and a message ("Nothing to show"
/// in the user's language when none is given).
class EmptyStateWidget : public ZunoWidget {
    Q_OBJECT

public:
    explicit EmptyStateWidget(std::optional<QString> message = std::nullopt, int padding = 0,
                              bool centered = false, QWidget* parent = nullptr);

    QString shownMessage() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_message;
    QLabel* m_text = nullptr;
    class ZunoSVGIcon* m_icon = nullptr;
};
