#pragma once

#include "data/models/context_type.h"

#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class ContextCubit;
class PersonaCubit;
class QLabel;
class QVBoxLayout;
class ZunoButton;
class ZunoCard;
class ZunoTextField;

/// The dialog that turns a link, a pasted text or a text file into a knowledge context. Without a
/// persona id the context joins the chat's active contexts and the selected persona; with one it is
/// stored with that persona, and joins the active contexts only when that persona is the selected one.
class ContextSearchDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 600;
    static constexpr int kMaxHeight = 500;
    static constexpr double kRadius = 16;
    /// The largest file the File tab takes.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    /// The file picked on the File tab.
    struct PickedFile {
        QString path;
        QString name;
        qint64 size = 0;
    };

    ContextSearchDialog(std::shared_ptr<ContextCubit> contexts, std::shared_ptr<PersonaCubit> personas,
                        std::optional<QString> personaId, QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context` through Dialogs; completes when it closes.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<ContextCubit> contexts,
                              std::shared_ptr<PersonaCubit> personas, std::optional<QString> personaId);

    ContextType kind() const { return m_kind; }
    void selectKind(ContextType kind);
    const std::optional<PickedFile>& pickedFile() const { return m_pickedFile; }
    /// Why the last file was refused; empty when none was.
    const QString& fileRefusal() const { return m_fileRefusal; }

    /// Lets the user pick one file of any kind through FilePicker; a file that is not UTF-8 text of at
    /// most kMaxFileBytes is refused with the reason shown.
    QCoro::Task<> pickFile();
    void removePickedFile();
    /// Analyses what the current tab holds into a context and closes the dialog; an empty tab, or a file
    /// refused on reading, leaves it open.
    QCoro::Task<> addToContext();

protected:
    QWidget* card() const override;
    double cardRadius() const override { return kRadius; }
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTabs(QVBoxLayout* column);
    void buildFields();
    void buildFileParts();
    void render();
    void setContent(const QString& content);

    std::shared_ptr<ContextCubit> m_contexts;
    std::shared_ptr<PersonaCubit> m_personas;
    std::optional<QString> m_personaId;
    ContextType m_kind = ContextType::url;
    QString m_content;
    std::optional<PickedFile> m_pickedFile;
    QString m_fileRefusal;
    bool m_adding = false;

    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    ZunoButton* m_linkTab = nullptr;
    ZunoButton* m_textTab = nullptr;
    ZunoButton* m_fileTab = nullptr;
    QVBoxLayout* m_page = nullptr;
    ZunoTextField* m_nameField = nullptr;
    ZunoTextField* m_urlField = nullptr;
    QLabel* m_searchNote = nullptr;
    ZunoTextField* m_contentField = nullptr;
    ZunoCard* m_pickTile = nullptr;
    QLabel* m_pickLabel = nullptr;
    QLabel* m_fileNote = nullptr;
    QWidget* m_pickedBox = nullptr;
    QLabel* m_pickedName = nullptr;
    QLabel* m_pickedSize = nullptr;
    QLabel* m_refusalText = nullptr;
    ZunoButton* m_addButton = nullptr;
};
