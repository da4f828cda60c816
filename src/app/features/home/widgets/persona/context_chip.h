#pragma once

#include "data/models/context_model.h"

#include "shared/widgets/zuno_widget.h"

#include <functional>

class QLabel;
class ZunoSVGIcon;
enum class ZunoGlyph;

/// One active knowledge context in the context bar: an icon for its kind, its name on one line (cut
/// with an ellipsis past kMaxNameWidth) and a close icon that runs `onRemove`.
class ContextChip : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 32;
    static constexpr int kMaxNameWidth = 160;
    static constexpr double kRadius = 16;

    ContextChip(ContextModel context, std::function<void()> onRemove, QWidget* parent = nullptr);

    /// The icon of a context's kind wherever a context is listed: a link, a document or text fields.
    static ZunoGlyph glyphOf(ContextType type);

    const ContextModel& context() const { return m_context; }
    QLabel* nameLabel() const { return m_name; }
    ZunoSVGIcon* typeIcon() const { return m_typeIcon; }
    ZunoSVGIcon* closeIcon() const { return m_close; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    ContextModel m_context;
    ZunoSVGIcon* m_typeIcon = nullptr;
    QLabel* m_name = nullptr;
    ZunoSVGIcon* m_close = nullptr;
};
