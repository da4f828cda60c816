#pragma once

#include "features/examples_image_shortcuts/change_facial_expression/models/expression_change_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>

class ChangeFacialExpressionCubit;
class FilePickerService;
class ImagePickerWidget;
class ShortcutTextInput;

/// The facial-expression sheet: the person and the wanted expressions.
class ChangeFacialExpressionPage : public ImageShortcutPage {
    Q_OBJECT

public:
    ChangeFacialExpressionPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~ChangeFacialExpressionPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<ExpressionChangeData>> show(QWidget* context);

    ChangeFacialExpressionCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* personPicker() const { return m_person; }
    ShortcutTextInput* expressionsInput() const { return m_expressions; }

protected:
    void generate() override;

private:
    ChangeFacialExpressionCubit* m_cubit;
    ImagePickerWidget* m_person = nullptr;
    ShortcutTextInput* m_expressions = nullptr;
};
