/*
 * Declares a fixed-size icon widget whose kind is chosen at construction, while its colour can be
 * replaced later, for instance when an owner's theme changes.
 */
#pragma once

#include <QColor>
#include <QWidget>

/// The line icons of the account screens, drawn as paths in one colour.
class AccountIcon : public QWidget {
    Q_OBJECT

public:
    // A new value also needs a case in paintEvent(), or its icon stays blank.
    enum class Kind {
        settings,
        picture,
        book,
        people,
        collection,
        heart,
        bookmark,
        logout,
        deleteForever,
        privacy,
        gavel,
        globe,
        chevron,
        pencil,
        camera,
        check,
        plus,
        person,
        close,
        feedback,
    };

    AccountIcon(Kind kind, double size, QColor color, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QColor m_color;
};
