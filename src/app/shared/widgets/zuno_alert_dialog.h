#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;

/// A modal alert over the whole window: a dimmed backdrop and a centred card with a 48-point icon, a
/// title, a body column and a row of action buttons. Every button closes it with its action id; a tap on
/// the backdrop closes a dismissible alert with the empty id. Show it through Dialogs::show.
class ZunoAlertDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    enum class IconColor { red, orange };
    enum class TextStyle { body, small, smallBold, smallGrey, bold };

    struct Action {
        QString id;
        QString text;
    };

    struct Options {
        QString objectName;
        /// The icon's glyph and a name of its role, which tests read.
        QString iconGlyph;
        QString iconRole;
        IconColor iconColor = IconColor::red;
        QString title;
        bool dismissible = true;
        QList<Action> actions;
    };

    static constexpr int kIconSize = 48;
    static constexpr double kSmallTextSize = 12;
    static constexpr int kCardWidth = 400;
    static constexpr double kCardRadius = 28;

    explicit ZunoAlertDialog(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    /// Adds a line of text to the body.
    void addText(const QString& text, TextStyle style = TextStyle::body);
    /// The body's lines in order.
    const QStringList& bodyTexts() const { return m_bodyTexts; }

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kCardRadius; }
    void applyTheme() override;

private:
    Options m_options;
    QWidget* m_card = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_body = nullptr;
    QList<QPair<QLabel*, TextStyle>> m_labels;
    QStringList m_bodyTexts;
};
