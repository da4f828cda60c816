#pragma once

#include "core/di/service_locator.h"
#include "core/state/cubit.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariant>

#include <optional>

class FilePickerService;
class GenerateButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ZunoMobileAppBar;

/// The frame of an image-shortcut sheet: a panel with rounded top corners, the app bar whose leading icon
/// closes the sheet with nothing, and a scrolling column of the example pictures, "WORKFLOW", the
/// headline, the description, the preset's inputs and the generate button. A plain page has the description
/// alone, in a larger style, and brings its own button among its inputs.
class ImageShortcutPage : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 16;
    static constexpr int kExampleHeight = 250;

    struct Texts {
        ShortcutText title = nullptr;
        /// None for a plain page.
        ShortcutText headline = nullptr;
        ShortcutText description = nullptr;
    };

    ImageShortcutPage(const QString& objectName, Texts texts, QStringList examples, QWidget* parent);

    ZunoMobileAppBar* appBar() const { return m_appBar; }
    /// Null on a plain page.
    GenerateButton* generateButton() const { return m_generate; }
    QScrollArea* scrollArea() const { return m_scroll; }

    /// As tall as the window lets a sheet be.
    QSize sizeHint() const override;

protected:
    /// Adds `input` under the description, after the inputs added before.
    void addInput(QWidget* input);
    void setCanGenerate(bool canGenerate);
    /// Closes the sheet with `record`.
    void finishWith(const QVariant& record);
    /// Asked when the enabled generate button is pressed.
    virtual void generate() = 0;

    /// Renders every state of `cubit` with `render`, follows its `canGenerate`, when it has one, with the
    /// generate button and shows its `errorMessage`, when there is one, as an error toast.
    template <typename State, typename Render>
    void follow(Cubit<State>* cubit, Render render) {
        const auto show = [this, cubit, render] {
            const State& state = cubit->state();
            render(state);
            if constexpr (requires { state.canGenerate(); }) {
                setCanGenerate(state.canGenerate());
            }
        };
        show();
        connect(cubit, &CubitBase::stateChanged, this, [show, cubit] {
            show();
            if constexpr (requires { cubit->state().errorMessage; }) {
                showErrorToast(cubit->state().errorMessage);
            }
        });
    }

    /// Awaits `pick` and shows the reason it gives for a file it did not take as an error toast.
    static QCoro::Task<> toastRefusal(QCoro::Task<std::optional<QString>> pick);

    /// Shows a new `Page` over the window of `context`, its state holder made with the app's file picker,
    /// and completes with the record it closed with, or nothing.
    template <typename Page, typename Record>
    static QCoro::Task<std::optional<Record>> showNew(QWidget* context) {
        if (context == nullptr) {
            co_return std::nullopt;
        }
        const QVariant result =
            co_await showPage(context, new Page(serviceLocator().get<FilePickerService>(), context));
        if (!result.canConvert<Record>()) {
            co_return std::nullopt;
        }
        co_return result.value<Record>();
    }

    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<QVariant> showPage(QWidget* context, ImageShortcutPage* page);
    static void showErrorToast(const std::optional<QString>& message);

    Texts m_texts;
    ZunoMobileAppBar* m_appBar = nullptr;
    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_workflow = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_description = nullptr;
    QVBoxLayout* m_inputs = nullptr;
    GenerateButton* m_generate = nullptr;
};
