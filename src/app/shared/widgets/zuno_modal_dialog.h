#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QPointer>
#include <QString>

/// A modal over the whole window: a dimmed backdrop around a rounded card that subclasses fill. It ends
/// with finish(); a tap on the backdrop or Escape ends a dismissible one with the empty id. Show it
/// through Dialogs::show.
class ZunoModalDialog : public ZunoWidget {
    Q_OBJECT

public:
    /// How much of the scheme's surface tint the raised card takes on.
    static constexpr float kSurfaceTintOpacity = 0.11f;

    explicit ZunoModalDialog(QWidget* parent = nullptr);

    bool isDismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    /// Closes with `actionId`; only the first call counts.
    void finish(const QString& actionId);

    /// Keeps the dialog with `page`, the page it acts on: it goes under with the page when another page
    /// is put above that one (as an incoming link puts a post's page above whatever is shown), comes back
    /// over it with the page, and closes with the empty id when the page goes away.
    void followPage(QWidget* page);
    /// The page the dialog follows; null for none.
    QWidget* followedPage() const { return m_page; }

Q_SIGNALS:
    void finished(const QString& actionId);

protected:
    /// The card; a press outside it is a press on the backdrop.
    virtual QWidget* card() const = 0;
    virtual double cardRadius() const = 0;
    /// The card's fill: the theme's dialog background under a little of its surface tint.
    QColor cardColor() const;

    /// Keeps the dialog over the whole of the widget it covers as that one is resized.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showWithPage();

    bool m_dismissible = true;
    QPointer<QWidget> m_page;
    bool m_finished = false;
};
