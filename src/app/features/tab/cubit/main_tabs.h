#pragma once

#include <QList>
#include <QString>

class QWidget;
enum class ZunoGlyph;

/// The four main tabs, in the order of the sidebar and the bottom bar.
enum class MainTabs { home, chatHistory, discovery, account };

/// "home", "chatHistory", "discovery" or "account".
QString toString(MainTabs tab);
/// The tab's title in the language of `context`'s widget tree.
QString getTitle(MainTabs tab, const QWidget* context);
/// The duotone glyph the sidebar and the bottom bar show for the tab.
ZunoGlyph glyphOf(MainTabs tab);
