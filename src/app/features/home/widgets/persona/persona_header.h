#pragma once

#include "data/models/persona_model.h"
#include "features/home/widgets/persona/persona_add_button.h"

#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class ContextBar;
class ContextCubit;
class PersonaCubit;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QVariantAnimation;
class ZunoSVGIcon;
struct PersonaState;

/// A persona's face in a row of them: a tap selects it, a long press (or a right click) edits it.
class PersonaPressTarget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kLongPressMs = 500;

    explicit PersonaPressTarget(PersonaModel persona, QWidget* parent = nullptr);

    const PersonaModel& persona() const { return m_persona; }

Q_SIGNALS:
    void tapped();
    void editRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PersonaModel m_persona;
    bool m_longPressed = false;
    QTimer* m_longPress = nullptr;
};

/// One persona in the header's row; the selected one carries a settings icon that edits it too. Its look
/// follows the selection over 200 ms.
class PersonaChip : public PersonaPressTarget {
    Q_OBJECT

public:
    static constexpr int kHeight = 36;
    static constexpr double kRadius = 16;
    static constexpr int kSelectionMs = 200;

    PersonaChip(PersonaModel persona, bool selected, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    /// 0 for the plain look, 1 for the selected one, in between while the look changes.
    double selectionLook() const { return m_selection; }
    QLabel* nameLabel() const { return m_name; }
    ZunoSVGIcon* settingsIcon() const { return m_settings; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applySelectionLook();

    bool m_selected = false;
    double m_selection = 0;
    QVariantAnimation* m_selectionAnimation = nullptr;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_name = nullptr;
    ZunoSVGIcon* m_settings = nullptr;
};

/// The persona bar above a Write chat: "Add", a chip per persona, the active knowledge contexts and, for
/// the selected persona, "Speaking as: " with its name. It follows `PersonaState`.
class PersonaHeader : public ZunoWidget {
    Q_OBJECT

public:
    PersonaHeader(std::shared_ptr<PersonaCubit> personas, std::shared_ptr<ContextCubit> contexts,
                  QWidget* parent = nullptr);

    void render(const PersonaState& state);

    QWidget* addChip() const { return m_addChip; }
    const QList<PersonaChip*>& chips() const { return m_chips; }
    ContextBar* contextBar() const { return m_contextBar; }
    QLabel* speakingAsLabel() const { return m_speakingAs; }

protected:
    void applyTheme() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditDialog(const PersonaModel& persona);

    std::shared_ptr<PersonaCubit> m_personas;
    std::shared_ptr<ContextCubit> m_contexts;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_row = nullptr;
    PersonaAddButton* m_addChip = nullptr;
    QWidget* m_divider = nullptr;
    QList<PersonaChip*> m_chips;
    ContextBar* m_contextBar = nullptr;
    QLabel* m_speakingAs = nullptr;
};
