#pragma once

#include "data/models/attachment_model.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <optional>

class ElidedLabel;
class PickedImageContent;
class QLabel;

/// A picture section of the replace-element sheet: the title with its tag, then a box 200 high that offers
/// the file dialog while empty and, once a picture is chosen, shows it with an edit button (choose again)
/// and a close button (remove it).
class ElementImageSection : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kBoxHeight = 200;

    struct Options {
        ShortcutText title;
        QString tag;
        std::function<void()> onPick;
        std::function<void()> onClear;
    };

    explicit ElementImageSection(Options options, QWidget* parent = nullptr);

    /// Shows `image`, or the empty box without one.
    void render(const std::optional<AttachmentModel>& image);

    ElidedLabel* title() const { return m_title; }
    QLabel* tag() const { return m_tag; }
    /// The box shown while no picture is chosen.
    QWidget* uploadBox() const { return m_upload; }
    /// The shown picture; null while the box is empty.
    PickedImageContent* content() const { return m_content; }
    /// Null while the box is empty.
    QWidget* editButton() const { return m_edit; }
    /// Null while the box is empty.
    QWidget* closeButton() const { return m_close; }

protected:
    void applyTheme() override;

private:
    void placePreviewChildren();

    Options m_options;
    ElidedLabel* m_title = nullptr;
    QLabel* m_tag = nullptr;
    QWidget* m_upload = nullptr;
    QLabel* m_uploadLine = nullptr;
    QLabel* m_pasteLine = nullptr;
    QWidget* m_preview = nullptr;
    PickedImageContent* m_content = nullptr;
    QWidget* m_edit = nullptr;
    QWidget* m_close = nullptr;
    std::optional<QString> m_shownId;
};
