#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class ElidedLabel;
class AttachmentTileIcon;

/// What the notice of an attachment that cannot be shown says.
struct UnavailabilityInfo {
    ZunoGlyph icon = ZunoGlyph::none;
    QString title;
    /// Up to two lines; may be empty.
    QString subtitle;
    std::function<QColor(const QWidget*)> iconColor;
    std::function<QColor(const QWidget*)> textColor;
};

/// The notice in place of an attachment that cannot be shown: an icon, a heading, the explanation and,
/// for anything but an image, the file name, centred in a rounded box.
class AttachmentUnavailableWidget : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        AttachmentModel attachment{};
        QSize size{150, 150};
        /// Why it cannot be shown; an empty or missing reason picks the notice by the attachment's kind.
        std::optional<QString> reason{};
    };

    explicit AttachmentUnavailableWidget(Options options, QWidget* parent = nullptr);

    /// The heading "Error" with the reason when one is given, else the notice for the attachment's kind and
    /// storage.
    static UnavailabilityInfo getUnavailabilityInfo(const AttachmentModel& attachment,
                                                    const std::optional<QString>& reason);

    const UnavailabilityInfo& info() const { return m_info; }
    QSize sizeHint() const override { return m_options.size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options m_options;
    UnavailabilityInfo m_info;
    AttachmentTileIcon* m_icon = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_subtitle = nullptr;
    ElidedLabel* m_name = nullptr;
};
