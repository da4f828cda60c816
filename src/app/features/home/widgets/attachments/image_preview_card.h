#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QImage>

#include <functional>

class PreviewBusyVeil;
class QLabel;

/// A pending image: the picture covering the card (from the thumbnail bytes, else the thumbnail file,
/// else the file), a placeholder without any, an error state when it cannot be read, the name and size
/// along the bottom, and a remove button while not busy.
class ImagePreviewCard : public ZunoWidget {
    Q_OBJECT

public:
    enum class Content { picture, placeholder, error };

    ImagePreviewCard(AttachmentModel attachment, std::function<void()> onRemove, double width,
                     double height = 400, bool isBusy = false, QWidget* parent = nullptr);

    const AttachmentModel& attachment() const { return m_attachment; }
    Content content() const { return m_content; }
    /// A busy card shows a spinner over the picture and no remove button.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPicture();
    void placeParts();

    AttachmentModel m_attachment;
    std::function<void()> m_onRemove;
    bool m_busy = false;
    Content m_content = Content::placeholder;
    QImage m_picture;
    QWidget* m_remove = nullptr;
    PreviewBusyVeil* m_veil = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QWidget* m_stateIcon = nullptr;
    QLabel* m_stateText = nullptr;
};
