#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QImage>
#include <QString>

class NetworkImageLoader;
class ZunoShimmer;
class ZunoSVGIcon;

/// A rounded, bordered box showing a network picture scaled to cover it: a shimmer while the picture
/// loads, a fallback glyph when it cannot be loaded. It fills the space its parent gives it.
class ZunoImage : public ZunoWidget {
    Q_OBJECT

public:
    enum class State { loading, loaded, failed };

    struct Options {
        QString imageUrl;
        double radius = 4;
        double borderWidth = 1.5;
        /// The loader to fetch through; the process-wide one when null.
        NetworkImageLoader* loader = nullptr;
    };

    explicit ZunoImage(Options options, QWidget* parent = nullptr);

    State state() const { return m_state; }
    /// Whether the shown picture came from the cache.
    bool fromCache() const { return m_fromCache; }
    const QImage& image() const { return m_image; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void stateChanged(ZunoImage::State state);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void setState(State state);
    void placeChildren();

    Options m_options;
    State m_state = State::loading;
    bool m_fromCache = false;
    QImage m_image;
    ZunoShimmer* m_shimmer = nullptr;
    ZunoSVGIcon* m_fallback = nullptr;
};
