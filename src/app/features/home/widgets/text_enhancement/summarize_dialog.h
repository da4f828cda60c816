/*
 * Keeps the two choices as enum values beside the chips that set them. The chips' handlers, made
 * in the constructor, write the values, and start reads them for a run.
 */
#pragma once

#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

#include "data/models/summary_format.h"
#include "data/models/summary_length.h"

/// Summarizes a text in a chosen format and length.
class SummarizeDialog : public TextToolDialog {
    Q_OBJECT

public:
    explicit SummarizeDialog(std::shared_ptr<HomeCubit> home,
                             const std::optional<QString>& initialText = std::nullopt,
                             ApplyCallback onApply = {}, QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context`; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<HomeCubit> home,
                              const std::optional<QString>& initialText = std::nullopt,
                              ApplyCallback onApply = {});

    SummaryFormat format() const { return m_format; }
    SummaryLength length() const { return m_length; }
    // Chips stand in the order of their names, so a chip's position is the number cast to the enum
    // when it is pressed.
    const QList<ZunoButton*>& formatChips() const { return m_formatChips; }
    const QList<ZunoButton*>& lengthChips() const { return m_lengthChips; }

protected:
    QCoro::Task<> start(const QString& text) override;

private:
    // The defaults also decide which chips start filled, since the constructor passes them on as
    // the selected indexes.
    SummaryFormat m_format = SummaryFormat::paragraph;
    SummaryLength m_length = SummaryLength::medium;
    QList<ZunoButton*> m_formatChips;
    QList<ZunoButton*> m_lengthChips;
};
