#pragma once

#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

/// Improves the writing of a text: grammar, clarity and vocabulary, the meaning kept.
class ImproveDialog : public TextToolDialog {
    Q_OBJECT

public:
    ImproveDialog(std::shared_ptr<HomeCubit> home, const QString& initialText, ApplyCallback onApply,
                  QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context`; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<HomeCubit> home, const QString& initialText,
                              ApplyCallback onApply);

protected:
    QCoro::Task<> start(const QString& text) override;
};
