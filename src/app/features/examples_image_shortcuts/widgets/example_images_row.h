#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QImage>
#include <QList>
#include <QStringList>

/// The example pictures at the top of a sheet: one equally wide bordered cell per picture, side by side,
/// each cropped to fill; a picture that cannot be loaded shows an image icon on a pale ground.
class ExampleImagesRow : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 12;
    static constexpr int kGap = 8;

    ExampleImagesRow(QStringList images, int height, QWidget* parent = nullptr);

    const QStringList& images() const { return m_images; }
    /// Whether the picture of cell `index` loaded.
    bool showsPicture(qsizetype index) const { return !m_pictures.value(index).isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_images;
    QList<QImage> m_pictures;
};
