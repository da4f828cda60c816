#pragma once

#include "shared/widgets/zuno_mobile_app_bar.h"

class QLabel;

/// The compact bar over a community page: the page's title, a back control that closes the page, and
/// the page's actions on the right.
class CommunityAppBar : public ZunoMobileAppBar {
    Q_OBJECT

public:
    explicit CommunityAppBar(const QString& title, QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    /// Fills `page` with the bar over `body` in a page frame; answers the bar.
    static CommunityAppBar* frame(QWidget* page, QWidget* body, const QString& title,
                                  QList<QWidget*> actions = {});

    QLabel* titleLabel() const;

protected:
    void applyTheme() override;
};
