#pragma once

#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

class HumanizationResultBox;

/// Asks the model how human a text reads and shows its verdict under the field; it hands nothing on.
class HumanizeCheckDialog : public TextToolDialog {
    Q_OBJECT

public:
    explicit HumanizeCheckDialog(std::shared_ptr<HomeCubit> home,
                                 const std::optional<QString>& initialText = std::nullopt,
                                 QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context`; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<HomeCubit> home,
                              const std::optional<QString>& initialText = std::nullopt);

    HumanizationResultBox* resultBox() const { return m_result; }

protected:
    QCoro::Task<> start(const QString& text) override;
    bool rewrites() const override { return false; }
    void renderExtra(const HomeState& state) override;

private:
    HumanizationResultBox* m_result = nullptr;
};
