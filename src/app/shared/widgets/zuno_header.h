#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QPointer>
#include <QString>

#include <functional>

class NetworkImageLoader;
class QAbstractScrollArea;
class QLabel;
class QMovie;
class ZunoSVGIcon;

/// The floating, collapsing header of the tab pages: a small picture and a large title, 80 high when
/// expanded. Attached to a scroll area, it scrolls away with the content and comes back as soon as the
/// content scrolls back, whatever the distance.
class ZunoHeader : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kExpandedHeight = 80;
    static constexpr int kPictureHeight = 22;

    struct Options {
        QString title;
        int expandedHeight = kExpandedHeight;
        bool automaticallyImplyLeading = false;
        /// Runs when the leading back control is tapped.
        std::function<void()> onBack;
        /// The address of the picture before the title; none when empty.
        QString imageUrl;
        /// The loader to fetch through; the process-wide one when null.
        NetworkImageLoader* loader = nullptr;
    };

    explicit ZunoHeader(Options options, QWidget* parent = nullptr);

    /// Follows the vertical scrolling of `area`.
    void attachTo(QAbstractScrollArea* area);
    /// How much of the header shows, from 0 to the expanded height.
    int visibleExtent() const { return m_extent; }
    QLabel* titleLabel() const { return m_title; }
    void setTitle(const QString& title);
    /// Whether the picture arrived and is shown.
    bool hasPicture() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrolledTo(int position);
    void setExtent(int extent);
    void loadPicture();
    void showPicture(const QByteArray& bytes, const QImage& image);
    void elideTitle();

    Options m_options;
    int m_extent;
    int m_lastScroll = 0;
    QWidget* m_content = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_title = nullptr;
    ZunoSVGIcon* m_back = nullptr;
    QMovie* m_movie = nullptr;
    QPointer<QAbstractScrollArea> m_area;
};
