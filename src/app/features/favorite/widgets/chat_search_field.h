#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <functional>

class QLineEdit;
class ZunoSVGIcon;

/// The search box of the history list: a search icon, the text and, while there is text, a clear
/// button. It reports each change that differs from what it reported last; its text is its own and is
/// not set from outside after it starts.
class ChatSearchField : public ZunoWidget {
    Q_OBJECT

public:
    ChatSearchField(std::function<void(const QString&)> onSearch, const QString& initialQuery,
                    QWidget* parent = nullptr);

    void clear();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void textEdited(const QString& text);

    std::function<void(const QString&)> m_onSearch;
    QString m_lastQuery;
    QLineEdit* m_edit = nullptr;
    ZunoSVGIcon* m_searchIcon = nullptr;
    ZunoSVGIcon* m_clear = nullptr;
};
