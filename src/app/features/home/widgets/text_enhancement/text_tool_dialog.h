#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class HomeCubit;
class QLabel;
class QVBoxLayout;
class ZunoButton;
class ZunoTextField;
struct HomeState;

/// What the text tools' dialogs share: a title over one field of text, the tool's options and a run
/// button that starts the tool on the chat engine. A rewrite replaces the field's text and offers "Use
/// This", which hands the text to the opener's callback or, without one, to the chat input. The engine's
/// results are cleared when the dialog opens and whenever it closes, so nothing of one dialog reaches the
/// next; a run of its own that ends without a result shows the engine's error as a toast.
class TextToolDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    using ApplyCallback = std::function<void(const QString&)>;

    static constexpr int kWidth = 500;
    static constexpr int kMaxHeight = 600;
    static constexpr double kRadius = 12;
    static constexpr int kPadding = 16;
    static constexpr double kButtonHeight = 52;
    static constexpr int kVisibleLines = 10;
    static constexpr double kChipHeight = 36;

    ~TextToolDialog() override;

    /// Shows `dialog` over the window of `context` through Dialogs; completes when it closes, after the
    /// engine's results are cleared.
    static QCoro::Task<> show(QWidget* context, TextToolDialog* dialog);

    ZunoTextField* field() const { return m_field; }
    ZunoButton* runButton() const { return m_run; }
    ZunoButton* useThisButton() const { return m_useThis; }

    /// The run button's press: starts the tool on the field's text unless it is blank.
    void run();
    /// "Use This": hands the field's text on, clears the results and closes.
    void useResult();
    /// The close button: clears the results and closes.
    void closeDialog();

protected:
    struct Texts {
        QString title;
        QString hint;
        QString runLabel;
        QString busyLabel;
    };

    TextToolDialog(std::shared_ptr<HomeCubit> home, Texts texts, const std::optional<QString>& initialText,
                   ApplyCallback onApply, QWidget* parent);

    /// Starts the tool's operation of the engine on `text`.
    virtual QCoro::Task<> start(const QString& text) = 0;
    /// Whether the tool's result is a text that replaces the field's; the check's is a verdict.
    virtual bool rewrites() const { return true; }
    /// Shows what the state holds for the tool beside the field; the check shows its verdict.
    virtual void renderExtra(const HomeState& state);

    HomeCubit& home() const { return *m_home; }
    /// The column under the field where a tool places its options.
    QVBoxLayout* optionsColumn() const { return m_options; }
    /// The column of the title, for a line under it.
    QVBoxLayout* titleColumn() const { return m_titleColumn; }
    struct ChoiceGroup {
        QLabel* label = nullptr;
        QList<ZunoButton*> chips;
    };
    /// Adds under the field a label over one choice chip per name, the one at `selected` filled; a press
    /// on a chip fills it alone and passes its position to `onSelect`.
    ChoiceGroup addChoiceGroup(const QString& label, const QStringList& names, int selected,
                               std::function<void(int)> onSelect);
    /// Lays out and renders once the subclass has added its parts.
    void finishSetUp();

    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kRadius; }
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(const HomeState& state);
    bool hasResult(const HomeState& state) const;

    std::shared_ptr<HomeCubit> m_home;
    Texts m_texts;
    ApplyCallback m_onApply;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_titleColumn = nullptr;
    QLabel* m_title = nullptr;
    ZunoTextField* m_field = nullptr;
    QVBoxLayout* m_options = nullptr;
    QList<QLabel*> m_groupLabels;
    ZunoButton* m_useThis = nullptr;
    ZunoButton* m_run = nullptr;
    /// A run of this dialog has started and not yet ended.
    bool m_runPending = false;
    /// The engine's output is one this dialog's run produced.
    bool m_ownOutput = false;
    std::optional<QString> m_shownOutput;
};
