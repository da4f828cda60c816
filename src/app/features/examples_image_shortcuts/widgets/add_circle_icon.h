#pragma once

#include "shared/widgets/zuno_widget.h"

/// A plus in a circle outline, `side` square, in the muted text colour; taps pass through it.
class AddCircleIcon : public ZunoWidget {
    Q_OBJECT

public:
    explicit AddCircleIcon(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
