#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <functional>

class ImageUploadPrompt;
class WrapLayout;
class ZunoLoading;

/// The multiple-angles sheet's upload area: while it holds no picture, one box 180 high that offers the file
/// dialog (a spinner while the dialog is open); then a 100 × 100 thumbnail per picture, each with its remove
/// badge, and an "Add" tile while more may come.
class AngleUploadArea : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kBoxHeight = 180;
    static constexpr int kThumbnailSide = 100;
    /// How far a remove badge reaches past its thumbnail's top right corner.
    static constexpr int kBadgeOverlap = 4;

    AngleUploadArea(std::function<void()> onPick, std::function<void(qsizetype)> onRemove,
                    QWidget* parent = nullptr);

    /// Shows `images`, the add tile when `canAddMore`, and the busy state of the dialog.
    void render(const QList<AttachmentModel>& images, bool canAddMore, bool isPicking);

    bool isPicking() const { return m_picking; }
    /// The box shown while no picture is held.
    QWidget* emptyBox() const { return m_emptyBox; }
    QWidget* chooseButton() const;
    /// One per picture, in order: the thumbnail with its badge at the top right.
    const QList<QWidget*>& thumbnails() const { return m_thumbnails; }
    /// Null while no more may be added.
    QWidget* addTile() const { return m_addTile; }

private:
    void pick();

    std::function<void()> m_onPick;
    std::function<void(qsizetype)> m_onRemove;
    QWidget* m_emptyBox = nullptr;
    ImageUploadPrompt* m_prompt = nullptr;
    ZunoLoading* m_emptySpinner = nullptr;
    QWidget* m_grid = nullptr;
    WrapLayout* m_gridLayout = nullptr;
    QList<QWidget*> m_thumbnails;
    QWidget* m_addTile = nullptr;
    QList<QString> m_shownIds;
    bool m_picking = false;
};
