/*
 * Fits the shared text dialog to summarizing with two separate choices, format and length. Each
 * chip group writes its own member, and start sends both to the cubit with the text.
 */
#include "features/home/widgets/text_enhancement/summarize_dialog.h"

#include "features/home/cubit/home_cubit.h"

SummarizeDialog::SummarizeDialog(std::shared_ptr<HomeCubit> home, const std::optional<QString>& initialText,
                                 ApplyCallback onApply, QWidget* parent)
    : TextToolDialog(std::move(home),
                     {QStringLiteral("Summarize Text"), QStringLiteral("Paste text to summarize here..."),
                      QStringLiteral("Summarize"), QStringLiteral("Summarizing...")},
                     initialText, std::move(onApply), parent) {
    setObjectName(QStringLiteral("summarizeDialog"));
    // The names must follow the order of SummaryFormat's values, as the index is cast both ways:
    // m_format picks the chip filled at first, and a pressed index becomes the new format.
    m_formatChips = addChoiceGroup(QStringLiteral("Format"),
                                   {QStringLiteral("Bullet Points"), QStringLiteral("Paragraph"),
                                    QStringLiteral("Executive Summary")},
                                   int(m_format), [this](int index) { m_format = SummaryFormat(index); })
                        .chips;
    // The same rule ties these names to SummaryLength. Each group restyles its own chips only, so
    // choosing a length leaves the format as it was.
    m_lengthChips =
        addChoiceGroup(QStringLiteral("Length"),
                       {QStringLiteral("Short"), QStringLiteral("Medium"), QStringLiteral("Detailed")},
                       int(m_length), [this](int index) { m_length = SummaryLength(index); })
            .chips;
    // Both groups must be in place by now, because this call also styles their headings.
    finishSetUp();
}

QCoro::Task<> SummarizeDialog::open(QWidget* context, std::shared_ptr<HomeCubit> home,
                                    const std::optional<QString>& initialText, ApplyCallback onApply) {
    return show(context, new SummarizeDialog(std::move(home), initialText, std::move(onApply)));
}

QCoro::Task<> SummarizeDialog::start(const QString& text) {
    return home().performSummarization(m_format, m_length, text);
}
