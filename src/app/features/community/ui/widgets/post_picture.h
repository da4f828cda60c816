#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QPainterPath;
class ZunoLoading;

/// A post's picture from the network, cropped to cover its box with rounded corners; while it loads a
/// box with a spinner stands in its place, and a box with an image glyph when it cannot be loaded. A tap
/// runs `onTap`.
class PostPicture : public ZunoWidget {
    Q_OBJECT

public:
    enum class Phase { loading, shown, failed };

    struct Options {
        double radius = 32;
        /// The size the picture is decoded for, before the screen's pixel ratio.
        QSize decodeBound{700, 450};
        /// The stand-in's fill; light grey when invalid.
        QColor placeholderColor;
        std::function<void()> onTap;
    };

    explicit PostPicture(Options options, QWidget* parent = nullptr);

    /// Shows the picture at `url`, loading it unless it is the one shown or loading.
    void setUrl(const QString& url);
    const QString& url() const { return m_url; }
    Phase phase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPicture(const QImage& image);
    void placeSpinner();
    /// The picture scaled and cropped to cover `pixels`, transparent outside `shape`.
    QPixmap roundedCover(QSize pixels, double ratio, const QPainterPath& shape) const;

    Options m_options;
    QString m_url;
    Phase m_phase = Phase::loading;
    QImage m_image;
    /// The picture cropped and scaled to the widget's size with its corners cut, made once per size.
    QPixmap m_fitted;
    ZunoLoading* m_spinner = nullptr;
    bool m_pressed = false;
};
