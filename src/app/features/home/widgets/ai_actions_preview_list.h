#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class LocalizationScope;
class QLabel;

/// A read-only guide to the input bar's actions: ten entries, each a badge and a title over a
/// description. The texts are looked up whenever the app's language changes.
class AIActionsPreviewList : public ZunoWidget {
    Q_OBJECT

public:
    using TextOf = std::function<QString(const QWidget* context)>;

    struct Entry {
        ZunoGlyph glyph;
        TextOf title;
        TextOf description;
    };

    static constexpr int kEntrySpacing = 6;
    static constexpr int kSpaceAfterEntry = 24;

    explicit AIActionsPreviewList(QWidget* parent = nullptr);

    /// The ten entries in their order.
    static const QList<Entry>& entries();

protected:
    void applyTheme() override;

private:
    void retranslate();

    QList<QLabel*> m_titles;
    QList<QLabel*> m_descriptions;
    QPointer<const LocalizationScope> m_scope;
};
