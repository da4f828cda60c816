#pragma once

#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_generation_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <QList>

#include <memory>

class AngleUploadArea;
class CreateMultipleAnglesCubit;
class FilePickerService;
class QLabel;
class ShortcutChoice;

/// The multiple-angles sheet: one to three pictures of one subject and how many camera angles to make.
class CreateMultipleAnglesPage : public ImageShortcutPage {
    Q_OBJECT

public:
    CreateMultipleAnglesPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~CreateMultipleAnglesPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<AngleGenerationData>> show(QWidget* context);

    CreateMultipleAnglesCubit* cubit() const { return m_cubit; }
    QLabel* counter() const { return m_counter; }
    AngleUploadArea* uploadArea() const { return m_upload; }
    /// The tiles of 2, 4, 6 and 8 angles.
    const QList<ShortcutChoice*>& angleTiles() const { return m_angleTiles; }

protected:
    void generate() override;
    void applyTheme() override;

private:
    QWidget* makeUploadSection();
    QWidget* makeAngleCountSelector();

    CreateMultipleAnglesCubit* m_cubit;
    QLabel* m_counter = nullptr;
    AngleUploadArea* m_upload = nullptr;
    QList<ShortcutChoice*> m_angleTiles;
};
