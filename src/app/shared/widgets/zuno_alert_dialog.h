#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QVBoxLayout;
class ZunoButton;

/// A modal alert over the whole window: a dimmed backdrop and a centred card with a 48-point icon, a
/// title, a body column and a row of action buttons. Every button closes it with its action id; a tap on
/// the backdrop closes a dismissible alert with the empty id. Show it through Dialogs::show.
class ZunoAlertDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    enum class IconColor { red, orange };
    enum class TextStyle { body, small, smallBold, smallGrey, bold };

    struct Action {
        Action(QString actionId, QString caption, std::optional<QColor> fill = std::nullopt)
            : id(std::move(actionId)), text(std::move(caption)), color(std::move(fill)) {}

        QString id;
        QString text;
        /// The button's fill; the theme's when none is given.
        std::optional<QColor> color;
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
    /// Adds `widget` (taken) to the body, below the lines added so far.
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    /// The body's lines in order.
    const QStringList& bodyTexts() const { return m_bodyTexts; }
    /// The button of the action `actionId`; null for an unknown id.
    ZunoButton* actionButton(const QString& actionId) const;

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
