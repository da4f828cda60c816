#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QStringList>

#include <functional>

struct SavedMessage;

/// The chips of the saved snippets chosen as context of the next prompt, flowing left-aligned over as
/// many lines as they need; each names its snippet (cut at 50 characters) and can be removed.
class SavedSnippetChips : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kCharacters = 50;
    static constexpr int kSpacing = 8;
    static constexpr int kChipHeight = 28;
    static constexpr int kMaxChipWidth = 320;

    explicit SavedSnippetChips(std::function<void(const QString& id)> onRemove, QWidget* parent = nullptr);

    /// One chip per id in `ids` whose snippet is among `snippets`, in the order of `ids`.
    void setChips(const QStringList& ids, const QList<SavedMessage>& snippets);
    /// The chips' texts before any ellipsis for want of room.
    QStringList chipTexts() const;

    /// `content` whole up to 50 characters, else its first 50 and "…".
    static QString chipText(const QString& content);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void applyTheme() override;

private:
    void flow();

    std::function<void(const QString&)> m_onRemove;
    QList<QWidget*> m_chips;
    QStringList m_texts;
};
