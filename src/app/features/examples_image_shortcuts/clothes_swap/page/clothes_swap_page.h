#pragma once

#include "features/examples_image_shortcuts/clothes_swap/models/clothes_swap_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <QList>

#include <memory>

class ClothesSwapCubit;
class FilePickerService;
class ImagePickerWidget;
class ShortcutChoice;
class ShortcutTextInput;

/// The clothes-swap sheet: the character, the garment, an optional pose wish and the output composition.
class ClothesSwapPage : public ImageShortcutPage {
    Q_OBJECT

public:
    ClothesSwapPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~ClothesSwapPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<ClothesSwapData>> show(QWidget* context);

    ClothesSwapCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* characterPicker() const { return m_character; }
    ImagePickerWidget* clothesPicker() const { return m_clothes; }
    ShortcutTextInput* poseInput() const { return m_pose; }
    /// The composition chips in the order offered.
    const QList<ShortcutChoice*>& aspectRatioChips() const { return m_ratios; }

protected:
    void generate() override;

private:
    QWidget* makeAspectRatioSelector();

    ClothesSwapCubit* m_cubit;
    ImagePickerWidget* m_character = nullptr;
    ImagePickerWidget* m_clothes = nullptr;
    ShortcutTextInput* m_pose = nullptr;
    QList<ShortcutChoice*> m_ratios;
};
