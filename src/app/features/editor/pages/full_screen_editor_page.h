#pragma once

#include "features/editor/widgets/editor_toolbar.h"

#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>

class BuildingBlocksCubit;
class BuildingBlocksSidebar;
class Clock;
class EditorFindBar;
class EditorTextEdit;
class HomeCubit;
class HoverMenu;
class PersonaCubit;
class QLabel;
class QToolButton;

/// A distraction-free writing surface over a blank document that is never stored: the word and
/// character count in the title bar, the formatting toolbar with the five text tools working on the
/// selected text, find and replace, and a drawer of saved building blocks to insert. Leaving with text
/// asks first.
class FullScreenEditorPage : public ZunoWidget {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<HomeCubit> home;
        /// The chat screen's persona holder, whose selection Humanize writes as; may be null.
        std::shared_ptr<PersonaCubit> personas;
        std::shared_ptr<BuildingBlocksCubit> blocks;
        /// The system clock when null.
        Clock* clock = nullptr;
    };

    static constexpr int kFooterHeight = 100;
    static constexpr int kBlockMargin = 8;
    static constexpr int kTextSize = 16;
    static constexpr QColor kHighlightColor{0xF5, 0x7C, 0x00};

    explicit FullScreenEditorPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~FullScreenEditorPage() override;

    /// The persona holder a route's extra value carries; null for anything else.
    static std::shared_ptr<PersonaCubit> personasFromExtra(const QVariant& extra);

    EditorTextEdit* editor() const { return m_editor; }
    EditorToolbar* toolbar() const { return m_toolbar; }
    EditorFindBar* findBar() const { return m_findBar; }
    QLabel* countLabel() const { return m_count; }
    BuildingBlocksSidebar* sidebar() const { return m_sidebar; }
    /// The floating copy, cut, paste and select-all menu; hidden without a selected range.
    QWidget* selectionMenu() const { return m_selectionMenu; }
    /// The link hover menus, one per link run on show.
    QList<HoverMenu*> hoverMenus() const { return m_hoverMenus.values(); }
    /// The image menu buttons, one per picture among the top-level blocks.
    QList<QToolButton*> imageMenuButtons() const { return m_imageButtons; }

    /// "N words • M chars" of the document.
    QString countText() const;
    /// Whether the user has placed the caret; until then there is no selection.
    bool hasSelection() const { return m_hasSelection; }
    QString getSelectedText() const;
    /// Replaces a selected range with `text`; nothing without one.
    void replaceSelection(const QString& text);
    /// Inserts a building block's `text` at the selection's anchor, or as a new last paragraph.
    void insertBlockContent(const QString& text);
    /// Starts `tool` on the selected text; nothing when it is empty.
    void openTool(EditorToolbar::Tool tool);
    void toggleHighlight();
    void openFindBar(bool replacing);

    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const;

    /// The back button: closes the page, after asking when the document holds anything.
    QCoro::Task<> requestLeave();

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpDocument();
    void onDocumentChanged();
    void markCaretPlaced();
    void scheduleOverlays();
    void placeOverlays();
    void placeLinkTargets();
    void placeImageButtons();
    void placeSelectionMenu();
    void onPointerMoved(QPoint viewportPosition);
    void onPointerLeft();

    Dependencies m_dependencies;
    Clock* m_clock;
    EditorTextEdit* m_editor = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_drawerButton = nullptr;
    EditorToolbar* m_toolbar = nullptr;
    EditorFindBar* m_findBar = nullptr;
    QWidget* m_selectionMenu = nullptr;
    QWidget* m_drawerScrim = nullptr;
    BuildingBlocksSidebar* m_sidebar = nullptr;
    QHash<QString, HoverMenu*> m_hoverMenus;
    QList<QToolButton*> m_imageButtons;
    bool m_hasSelection = false;
    /// Set while the page edits the document itself, so its cursor moves are not the user's.
    bool m_editing = false;
    bool m_overlaysPending = false;
};
