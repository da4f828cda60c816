#pragma once

#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

/// The router's view of one location being shown: what it matched and what came with it.
struct RouterState {
    /// The location as navigated to, query included.
    QUrl uri;
    /// The path of the location, without query.
    QString path;
    /// The name of the matched route; empty for the error page.
    QString name;
    /// The matched route's full pattern, for example "/discovery/detail/:id".
    QString fullPath;
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    /// The object carried with the navigation.
    QVariant extra;
    /// Identifies the page of this match: the matched path (with a push count for pushed pages).
    QString pageKey;
    /// Why the error page is shown; empty otherwise.
    QString error;

    /// The location as text: path and query.
    QString location() const { return uri.toString(QUrl::FullyEncoded); }
};
