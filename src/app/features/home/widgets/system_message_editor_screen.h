#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <memory>
#include <optional>

class HomeCubit;
class QLabel;
class QPlainTextEdit;
class ZunoSVGIcon;

/// The full page to write the system message: the field starts with the given text, else the saved
/// message; "Done" saves the trimmed text (a blank one clears the message, with a toast) and closes;
/// "Clear" empties the field; the back control closes without saving. The status chip shows the saved
/// message, not the text being edited.
class SystemMessageEditorScreen : public ZunoWidget {
    Q_OBJECT

public:
    SystemMessageEditorScreen(std::shared_ptr<HomeCubit> cubit, std::optional<QString> initialText,
                              QWidget* parent = nullptr);

    QString text() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    class TextAction;

    void clearMessage();
    void saveAndClose();
    void close();
    void renderStatus();
    void applyTexts();

    std::shared_ptr<HomeCubit> m_cubit;
    QWidget* m_infoBox = nullptr;
    ZunoSVGIcon* m_infoIcon = nullptr;
    QLabel* m_infoText = nullptr;
    QPlainTextEdit* m_field = nullptr;
    TextAction* m_clear = nullptr;
    TextAction* m_done = nullptr;
    QLabel* m_title = nullptr;
    ZunoSVGIcon* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    bool m_hasSavedMessage = false;
};
