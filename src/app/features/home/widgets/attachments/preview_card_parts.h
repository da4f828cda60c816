#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

/// The remove glyph both preview cards carry (named "previewRemoveButton"), with a pointing cursor;
/// `round` puts it on a dark disc for a card over a picture and returns the disc.
QWidget* makePreviewRemoveButton(QWidget* parent, std::function<void()> onRemove, bool round);

/// The veil over a busy preview card: a black layer of `opacity` with a small spinner in its centre.
class PreviewBusyVeil : public QWidget {
public:
    static constexpr double kSpinnerSize = 18;

    PreviewBusyVeil(double opacity, QColor spinnerColor, QWidget* parent);
    void setSpinnerColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_opacity;
    QWidget* m_spinner = nullptr;
};

/// Corner radius of both preview cards.
inline constexpr double kPreviewCardRadius = 12;
