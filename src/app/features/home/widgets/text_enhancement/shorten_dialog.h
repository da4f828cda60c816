#pragma once

#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

#include "data/models/shorten_type.h"

/// Shortens a text in one of four ways, chosen with chips.
class ShortenDialog : public TextToolDialog {
    Q_OBJECT

public:
    explicit ShortenDialog(std::shared_ptr<HomeCubit> home,
                           const std::optional<QString>& initialText = std::nullopt,
                           ApplyCallback onApply = {}, QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context`; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<HomeCubit> home,
                              const std::optional<QString>& initialText = std::nullopt,
                              ApplyCallback onApply = {});

    ShortenType shortenType() const { return m_type; }
    /// The chips in the order of the ways.
    const QList<ZunoButton*>& typeChips() const { return m_chips; }

protected:
    QCoro::Task<> start(const QString& text) override;

private:
    ShortenType m_type = ShortenType::removeRedundancy;
    QList<ZunoButton*> m_chips;
};
